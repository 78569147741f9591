// The running order of the demo: one table of time windows, one scene each.
#include "quillox.h"

#include "vl_time.h"

GLuint screenframebuffer = 0;

void PlayQuillox()
{
    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const double t = getTimeInterval();

    // Every window is open at both ends, so an instant exactly on a boundary
    // draws nothing but the cleared frame. Rows are tested one by one, not as
    // a chain, which is equivalent because the windows do not overlap.
    if (0 < t && t < 6.927) kitchen_stage1(t);
    if (6.927 < t && t < 13.761) kitchen_stage2(t - 6.927);
    if (13.761 < t && t < 27.12) kitchen_ratview(t - 13.761);
    if (27.12 < t && t < 34.115) kitchen_lampblink(t - 27.12);
    if (34.115 < t && t < 41.312) kitchen_lampblink2(t - 34.115);
    if (41.312 < t && t < 48.252) kitchen_fisheye(t - 41.312);
    if (48.252 < t && t < 55.08) kitchen_in_green1(t - 48.252);
    if (55.08 < t && t < 65.028) kitchen_in_green2(t - 55.08);
    if (65.028 < t && t < 68.489) go_to_microscope(t - 65.028);
    if (68.489 < t && t < 72.033) came_from_microscope(t - 68.489);
    if (72.033 < t && t < 72.5) flying_phage_0(t - 72.033);
    if (72.5 < t && t < 75.642) flying_phage_1(t - 72.5);
    if (75.642 < t && t < 79.099) flying_phage_2(t - 75.642);
    if (79.099 < t && t < 89.057) lots_of_phage(t - 79.099);
    if (89.057 < t && t < 96.164) lissajou_phage(t - 89.057);
    if (96.164 < t && t < 110.039) torusknot_phage(t - 96.164);
    if (110.039 < t && t < 123.714) phagefield(t - 110.039);
    if (123.714 < t && t < 137.284) dnatwist(t);
    if (137.284 < t && t < 150.855) realdna(t);
    if (150.855 < t && t < 205.95) overthedna(t - 150.855);
    if (205.95 < t && t < 219.64) credits(t);
    if (219.64 < t && t < 274.673) celldivide(t - 219.64);
    if (274.673 < t && t < 315.915) greetings(t - 274.673);
    if (t > 315.915) ende((float)t);
}
