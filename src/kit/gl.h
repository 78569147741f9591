// OpenGL for every module that draws. The demo calls the 3.2 core functions
// directly (libGL exports them), so their prototypes are asked for here, in
// the one place, before the first GL header of any file that includes this.
#pragma once
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
