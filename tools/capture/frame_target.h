// Where the capture tool's frames are drawn and how they come back.
//
// With factor 1 the scenes draw into the window, as the demo does: a driver
// may draw a window's picture upside down in memory and so place the edges
// of triangles a pixel apart from an offscreen target's, and the frames are
// to be the demo's own. With factor N above 1 they draw into a target of N
// times the frame's size (an RGBA8 colour texture and a depth buffer of the
// window's kind), and one pass on the GPU filters it down to the frame's
// size: a separable triangle filter of radius N source pixels, averaged in
// linear light so thin bright lines keep their weight, edges clamped. Only
// the frame's own size is ever read back: at once (read), or through a ring
// of pixel buffers (ReadbackRing) so that the GPU finishes one frame while
// the next is drawn.
#pragma once
#include "gl.h"

#include <string>

class FrameTarget {
public:
    // false with the reason when the driver refuses the targets or the filter.
    bool create(int width, int height, int factor, std::string &why);
    void release();

    // The target the scenes draw into (the demo's screenframebuffer).
    GLuint drawTarget() const { return draw_fb; }
    // Runs the filter pass after a frame is drawn (nothing with factor 1),
    // leaving every GL state the scenes see as the frame left it.
    void resolve();
    // The frame's own size, read from after resolve.
    GLuint readTarget() const { return factor > 1 ? small_fb : draw_fb; }
    // The resolved frame now, top row first (waits for the GPU).
    void read(unsigned char *rgba) const;

    int width = 0, height = 0, factor = 1;

private:
    GLuint draw_fb = 0, draw_colour = 0, draw_depth = 0;
    GLuint small_fb = 0, small_colour = 0;
    GLuint program = 0, vao = 0;
};

// Frames read back without waiting for them: each start() queues the read of
// a resolved frame into a pixel buffer of its own and returns at once; the
// oldest is taken when the ring is full or at the end. Frames come out in the
// order they went in.
class ReadbackRing {
public:
    void create(int width, int height, int depth);
    void release();

    void start(GLuint read_fb);
    int inFlight() const { return count; }
    bool full() const { return count == depth; }
    // Waits for the oldest frame started and copies it out, top row first.
    void takeOldest(unsigned char *rgba);

private:
    static constexpr int kMaxDepth = 4;
    int width = 0, height = 0, depth = 0;
    GLuint buffers[kMaxDepth] = {};
    GLsync fences[kMaxDepth] = {};
    int first = 0, count = 0;
};
