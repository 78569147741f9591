// The warm-up: every timeline row and the closing scene drawn once after
// loading and before the clock starts, into the frame's own target (the
// window's back buffer or the presentation target, never shown: the first
// frame clears it). A driver compiles its shader variants, makes the scenes'
// late targets and grows its memory on a program's first draws; done here,
// none of it lands on the first frames after a cut.
//
// It leaves no trace: the random stream, the colony (cells, step clock and
// texture), the phage crowd's camera, the rat's head pose and the GL state
// the first frame meets are put back as loading left them, so every frame of
// the run is the one it would be without the warm-up.
#pragma once

// The instants the warm-up draws, in order: for each row, one just after its
// start (its first frame) and one in its middle; the colony's second is
// before its first division, so it draws no random number. Returns how many
// (at most `max`) were written to `times`.
constexpr int kWarmTimes = 2 * 23 + 2;
int warmTimes(double *times, int max);

// Draws the warm-up; call right after InitQuillox, with the frame's target
// bound as PlayQuillox binds it (screenframebuffer) and its viewport set.
// Returns how many instants it drew.
int WarmQuillox();
