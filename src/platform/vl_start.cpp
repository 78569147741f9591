#include "vl_start.h"

#include <clocale>
#include <cctype>
#include <cstring>
#include <string>

#include "assetfile.h"
#include "quillox.h"
#include "quillox_warm.h"
#include "vl_music.h"
#include "vl_platform.h"

int vl_warm_instants;

namespace {
bool music_open;

int chooseSamples(int asked)
{
    if (asked >= 0)
        return asked;
    const char *renderer = (const char *)glGetString(GL_RENDERER);
    if (renderer && (strstr(renderer, "llvmpipe") || strstr(renderer, "softpipe")))
        return 0;
    return 4;
}
}  // namespace

int vlStart(const VlStart &s)
{
    // Every asset file is parsed after this point, so decimal points read the same everywhere.
    setlocale(LC_ALL, "C");
    // The window is named after the program: "vesperlume-studio" shows as
    // "Vesperlume studio" in class "Vesperlume-studio", the demo as "Vesperlume".
    std::string title = s.program, res_class = s.program;
    if (!title.empty())
        title[0] = res_class[0] = (char)toupper((unsigned char)title[0]);
    for (char &c : title)
        if (c == '-')
            c = ' ';
    NameScene(title.c_str(), s.program, res_class.c_str());
    if (CreateScene(s.width, s.height, s.fullscreen) == -1) {
        warning(s.program, 0, "%s", vl_scene_error ? vl_scene_error : "cannot create the window");
        return VL_NO_WINDOW;
    }
    // "desktop" (0 x 0) has become the monitor's size here.
    const int width = s.render_width ? s.render_width : vl_width;
    const int height = s.render_height ? s.render_height : vl_height;
    vl_present_samples = chooseSamples(s.samples);
    if (s.present || vl_present_samples > 1)
        screenframebuffer = PresentTarget(width, height, vl_window_width, vl_window_height);

    InitQuillox(width, height);
    if (quillox_load_error) {
        // InitQuillox has named the file; the screen mode still has to come back.
        FreeQuillox();
        FreePresent();
        RestoreScene();
        return VL_ASSET_REFUSED;
    }
    // Every scene drawn once, so that no first use is left for the run.
    vl_warm_instants = s.warm ? WarmQuillox() : 0;
    // Everything is loaded and warm: the timeline starts now.
    startTime();

    music_open = s.music;
    if (s.music) {
        static char music_file[] = "data/anotherworld.ogg";
        InitMusic(music_file);
    }
    return VL_STARTED;
}

void vlStop()
{
    if (music_open)
        FreeMusic();
    music_open = false;
    FreeQuillox();
    FreePresent();
    RestoreScene();
}
