// vl_platform.h's window over the Wayland host, for a program that carries
// no other host: start-up (vlStart) then finds the window it expects.
#include "vl_platform.h"
#include "vl_wayland.h"

const char *vl_scene_error;
int vl_width, vl_height;
int vl_window_width, vl_window_height;

void NameScene(const char *title, const char *res_name, const char *)
{
    WlNameScene(title, res_name);
}

int CreateScene(int width, int height, int mode)
{
    if (WlCreateScene(width, height, mode) != 0) {
        vl_scene_error = wl_scene_error;
        return -1;
    }
    vl_scene_error = nullptr;
    vl_width = wl_width;
    vl_height = wl_height;
    vl_window_width = wl_window_width;
    vl_window_height = wl_window_height;
    return 0;
}

void RestoreScene()
{
    WlRestoreScene();
}
