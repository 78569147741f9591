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
