// The Wayland host's hooks for the frame loop (vl_frameloop.h, vl_host.h).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl.h"
#include "vl_host.h"
#include "vl_wayland.h"

namespace {

// For the tests: VL_WL_SNAPSHOT=FILE writes the first frame drawn at or after
// VL_WL_SNAPSHOT_AT seconds (default 8) as the window has it, to FILE (a PNG,
// written beside and renamed), with a line on stderr saying the window's size.
struct Snapshot {
    const char *file = getenv("VL_WL_SNAPSHOT");
    double at = getenv("VL_WL_SNAPSHOT_AT") ? atof(getenv("VL_WL_SNAPSHOT_AT")) : 8.0;
    bool done = false;

    void take(double t)
    {
        if (!file || done || t < at)
            return;
        done = true;
        const int w = vl_window_width, h = vl_window_height;
        std::vector<unsigned char> pixels((size_t)w * h * 3);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        std::string part = std::string(file) + ".part";
        FILE *f = fopen(part.c_str(), "wb");
        png_structp png = f ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!info || setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            if (f)
                fclose(f);
            remove(part.c_str());
            fprintf(stderr, "vesperlume: cannot write %s\n", file);
            return;
        }
        png_init_io(png, f);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = h - 1; y >= 0; y--)  // GL's rows run bottom up
            png_write_row(png, pixels.data() + (size_t)y * w * 3);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        fclose(f);
        rename(part.c_str(), file);
        fprintf(stderr,
                "vesperlume: snapshot window %dx%d picture %dx%d at %.2f s, scale %g, fullscreen %d, "
                "inhibitor %s\n",
                w, h, vl_width, vl_height, t, vl_wl_scale, vl_wl_fullscreen, vl_wl_inhibitor);
    }
};

Snapshot snapshot;

void wlNameScene(const char *title, const char *res_name, const char *)
{
    WlNameScene(title, res_name);
}

int wlCreateScene(int width, int height, int mode)
{
    if (WlCreateScene(width, height, mode) != 0) {
        vl_scene_error = vl_wl_scene_error;
        return -1;
    }
    vl_scene_error = nullptr;
    vl_width = vl_wl_width;
    vl_height = vl_wl_height;
    vl_window_width = vl_wl_window_width;
    vl_window_height = vl_wl_window_height;
    return 0;
}

bool wlPumpEvents()
{
    if (!(WlPumpEvents() & VL_WL_RESIZED))
        return false;
    vl_window_width = vl_wl_window_width;
    vl_window_height = vl_wl_window_height;
    return true;
}

bool wlRunning()
{
    return vl_wl_isrunning;
}

// Not yet asked for, or hidden (no frame callbacks): nothing to draw. Once
// Escape or the close has come no further frame is drawn either.
bool wlFrameDue()
{
    return vl_wl_isrunning && WlFrameDue();
}

void wlSwap(double t)
{
    snapshot.take(t);
    WlSwap();
}

}  // namespace

extern const VlHost vl_host_wayland;
const VlHost vl_host_wayland = {
    .name = "wayland",
    .display = "WAYLAND_DISPLAY",
    .createScene = wlCreateScene,
    .restoreScene = WlRestoreScene,
    .nameScene = wlNameScene,
    .frame = {.pumpEvents = wlPumpEvents,
              .running = wlRunning,
              .frameDue = wlFrameDue,
              .waitForEvents = WlWaitForEvents,
              .swap = wlSwap},
};
