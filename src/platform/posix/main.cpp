// Entry point of the demo on the desktop: the hosts built in, in the order
// they are chosen (the first whose display server is named in the
// environment; none named, the last).
#include "vl_desktop.h"

#ifndef VL_VERSION
#define VL_VERSION "unknown"
#endif

#ifdef VL_HAVE_WAYLAND
extern const VlHost vl_host_wayland;  // src/platform/wayland
#endif

int main(int argc, char **argv)
{
    static const VlHost *const hosts[] = {
#ifdef VL_HAVE_WAYLAND
        &vl_host_wayland,
#endif
        &vl_host_x11,
    };
    return vlDesktopMain(argc, argv, VL_VERSION, hosts, sizeof hosts / sizeof hosts[0]);
}
