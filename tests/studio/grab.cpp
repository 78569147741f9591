// Writes what a window shows as PNG, read from the X server (as a person
// would see it, the studio's bar included): studio_grab WINDOW-ID FILE.png
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

#include "capture_image.h"

// Copies one window's contents from the X server into an Image and saves it. The window's
// attributes give the size for both the read and the output. Bad usage exits 2; a failed step
// exits 1.
int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: studio_grab WINDOW-ID FILE.png\n");
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        fprintf(stderr, "studio_grab: no display\n");
        return 1;
    }
    // Base 0 accepts decimal ids as well as hexadecimal ones with a 0x prefix.
    const Window w = (Window)strtoul(argv[1], nullptr, 0);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) {
        fprintf(stderr, "studio_grab: no window %s\n", argv[1]);
        return 1;
    }
    XImage *img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) {
        fprintf(stderr, "studio_grab: cannot read the window\n");
        return 1;
    }
    Image out(a.width, a.height);
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            const unsigned long p = XGetPixel(img, x, y);
            unsigned char *o = &out.pixels[4 * ((size_t)y * a.width + x)];
            // The fixed shifts suit masks of 0xff0000, 0xff00 and 0xff: pixel 0x336699 becomes 51,
            // 102, 153, with opaque alpha.
            o[0] = (unsigned char)((p & img->red_mask) >> 16);
            o[1] = (unsigned char)((p & img->green_mask) >> 8);
            o[2] = (unsigned char)(p & img->blue_mask);
            o[3] = 255;
        }
    XDestroyImage(img);
    XCloseDisplay(d);
    return out.save(argv[2]) ? 0 : 1;
}
