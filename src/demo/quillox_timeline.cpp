// The running order of the demo: one table of time windows, one scene each.
#include "quillox_timeline.h"

#include "quillox.h"

GLuint screenframebuffer = 0;

void PlayQuillox(double t)
{
    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Rows are tested one by one, not as a chain, which is equivalent because
    // the windows do not overlap. The table's literals are used as they stand,
    // so each scene gets exactly t or t minus its start.
#define VL_PLAY_ROW(scene, start, end, clock) \
    if (start < t && t < end)                 \
        scene(clock == kAbsoluteClock ? t : t - start);
    VL_TIMELINE(VL_PLAY_ROW)
#undef VL_PLAY_ROW
    if (t > kEndeStart)
        ende((float)t);
}
