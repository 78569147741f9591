// vl_platform.h's window functions over the chosen host.
#include "vl_host.h"

// Statically initialised, so the functions below have a host even before one is chosen;
// CreateScene and RestoreScene must see the same one.
const VlHost *vl_host = &vl_host_x11;

int CreateScene(int width, int height, int mode)
{
    return vl_host->createScene(width, height, mode);
}

void RestoreScene()
{
    vl_host->restoreScene();
}

void NameScene(const char *title, const char *res_name, const char *res_class)
{
    vl_host->nameScene(title, res_name, res_class);
}
