// The demo layer linked with the kit and nothing else. Every object of the
// demo is linked in, so a call from a scene, the timeline or the resources
// into the host (a clock, a window, the sound) leaves a symbol undefined and
// the build fails here. It is never run for anything.
#include "quillox.h"

int main(int argc, char **)
{
    if (argc > 1) {
        InitQuillox(640, 480);
        PlayQuillox(1.0);
        FreeQuillox();
    }
    return 0;
}
