// The running order of the demo, written once: 23 time windows in seconds,
// one scene each, and the closing scene that runs from the last boundary on.
// Every window is open at both ends, so an instant exactly on a boundary draws
// no scene. The player and the soundtrack's score read it from here; it needs
// nothing else, so tools without GL can include it too.
//
// VL_TIMELINE(X) expands X(scene, start, end, clock) once per window, in
// order. A scene on kLocalClock receives the seconds since its window opened,
// one on kAbsoluteClock the clock reading itself.
#pragma once

#define VL_TIMELINE(X)                                   \
    X(kitchen_stage1, 0, 6.927, kLocalClock)             \
    X(kitchen_stage2, 6.927, 13.761, kLocalClock)        \
    X(kitchen_ratview, 13.761, 27.12, kLocalClock)       \
    X(kitchen_lampblink, 27.12, 34.115, kLocalClock)     \
    X(kitchen_lampblink2, 34.115, 41.312, kLocalClock)   \
    X(kitchen_fisheye, 41.312, 48.252, kLocalClock)      \
    X(kitchen_in_green1, 48.252, 55.08, kLocalClock)     \
    X(kitchen_in_green2, 55.08, 65.028, kLocalClock)     \
    X(go_to_microscope, 65.028, 68.489, kLocalClock)     \
    X(came_from_microscope, 68.489, 72.033, kLocalClock) \
    X(flying_phage_0, 72.033, 72.5, kLocalClock)         \
    X(flying_phage_1, 72.5, 75.642, kLocalClock)         \
    X(flying_phage_2, 75.642, 79.099, kLocalClock)       \
    X(lots_of_phage, 79.099, 89.057, kLocalClock)        \
    X(lissajou_phage, 89.057, 96.164, kLocalClock)       \
    X(torusknot_phage, 96.164, 110.039, kLocalClock)     \
    X(phagefield, 110.039, 123.714, kLocalClock)         \
    X(dnatwist, 123.714, 137.284, kAbsoluteClock)        \
    X(realdna, 137.284, 150.855, kAbsoluteClock)         \
    X(overthedna, 150.855, 205.95, kLocalClock)          \
    X(credits, 205.95, 219.64, kAbsoluteClock)           \
    X(celldivide, 219.64, 274.673, kLocalClock)          \
    X(greetings, 274.673, 315.915, kLocalClock)

constexpr bool kLocalClock = false;
constexpr bool kAbsoluteClock = true;

// The closing scene runs from here for as long as the demo does and receives
// the clock reading in single precision.
constexpr double kEndeStart = 315.915;

struct TimelineRow {
    const char *scene;
    double start, end;
    bool absolute;
};

#define VL_TIMELINE_ROW(scene, start, end, clock) {#scene, start, end, clock},
constexpr TimelineRow kTimeline[] = {VL_TIMELINE(VL_TIMELINE_ROW)};
#undef VL_TIMELINE_ROW

constexpr int kTimelineRows = sizeof(kTimeline) / sizeof(kTimeline[0]);

// Each window opens where the last one closed, and the closing scene where
// the last window closes: a gap would show cleared frames, an overlap two scenes.
constexpr bool timelineIsContiguous()
{
    for (int i = 0; i + 1 < kTimelineRows; i++)
        if (!(kTimeline[i].start < kTimeline[i].end) || kTimeline[i].end != kTimeline[i + 1].start)
            return false;
    return kTimeline[kTimelineRows - 1].end == kEndeStart;
}
static_assert(timelineIsContiguous());

// The windows by scene, in running order: Scene::overthedna indexes kTimeline.
#define VL_TIMELINE_SCENE(scene, start, end, clock) scene,
enum class Scene { VL_TIMELINE(VL_TIMELINE_SCENE) };
#undef VL_TIMELINE_SCENE

constexpr double sceneStart(Scene s)
{
    return kTimeline[static_cast<int>(s)].start;
}
