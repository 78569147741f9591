// Entry point of the demo on the desktop: X11, and Wayland where it is built in.
#include "vl_desktop.h"

#ifndef VL_VERSION
#define VL_VERSION "unknown"
#endif

#ifdef VL_HAVE_WAYLAND
extern const VlHost vl_host_wayland;  // src/platform/wayland
#endif

int main(int argc, char **argv)
{
#ifdef VL_HAVE_WAYLAND
    return vlDesktopMain(argc, argv, VL_VERSION, &vl_host_wayland);
#else
    return vlDesktopMain(argc, argv, VL_VERSION, nullptr);
#endif
}
