// Entry point: launcher, window, loading, music, the frame loop, teardown.
#include <X11/keysym.h>
#include <clocale>
#include <cstdio>

#include "quillox.h"
#include "vl_dialog.h"
#include "vl_music.h"
#include "vl_x11.h"

int main(int, char **)
{
    int width = 0, height = 0, fullscreen = 0;
    if (vlDialog(&width, &height, &fullscreen) == 1)
        return 0;

    // Every asset file is parsed after this point, so decimal points read the same everywhere.
    setlocale(LC_ALL, "C");

    if (CreateScene(width, height, fullscreen) == -1) {
        std::fprintf(stderr, "vesperlume: %s\n", vl_scene_error ? vl_scene_error : "cannot create the window");
        return 1;
    }

    InitQuillox(width, height);
    if (quillox_load_error) {
        // InitQuillox has named the file; the screen mode still has to come back.
        FreeQuillox();
        RestoreScene();
        return 1;
    }

    static char music_file[] = "data/anotherworld.ogg";
    InitMusic(music_file);

    while (vl_isrunning) {
        while (XPending(vl_display) > 0) {
            XNextEvent(vl_display, &vl_event);
            if (vl_event.type == Expose)
                break;
            if (vl_event.type == KeyPress) {
                // Index 0 ignores the modifiers: Shift+Escape ends the demo too.
                vl_ks = XLookupKeysym(&vl_event.xkey, 0);
                if (vl_ks == XK_Escape)
                    vl_isrunning = 0;
            }
        }
        PlayQuillox();
        SyncPlay();
        glXSwapBuffers(vl_display, vl_window);
    }

    FreeMusic();
    FreeQuillox();
    RestoreScene();
    return 0;
}
