// The studio's own overlay programs (the timeline bar, the text): built from
// source strings with fixed attribute places, so each overlay can set up its
// vertex array once.
#pragma once
#include "gl.h"

#include <initializer_list>

// Attribute k of `attributes` is bound to place k. 0 after a line on stderr
// naming `what` when a stage does not compile or the program does not link.
GLuint overlayProgram(const char *what, const char *vertex, const char *fragment,
                      std::initializer_list<const char *> attributes);

// The GL state an overlay changes, taken when made and put back when it
// goes, so the scenes find their own state on the next frame: program,
// vertex array, array buffer, unit 0's 2D texture, the active unit, the
// blend function and the depth test and blend switches.
class SavedDrawState {
public:
    SavedDrawState();
    ~SavedDrawState();
    SavedDrawState(const SavedDrawState &) = delete;
    SavedDrawState &operator=(const SavedDrawState &) = delete;

private:
    GLint program_ = 0, vao_ = 0, buffer_ = 0, texture_ = 0, active_ = 0, blendSrc_ = 0, blendDst_ = 0;
    GLboolean depth_ = GL_FALSE, blend_ = GL_FALSE;
};
