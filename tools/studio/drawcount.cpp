// Counts the draw calls of a frame: the studio binary defines the two draw
// entry points the demo uses, so every call from the demo's code (linked into
// this binary) comes here first and goes on to the GL library's own.
#include <dlfcn.h>

#include "gl.h"
#include "hud.h"

long studio_draw_calls;

namespace {

template <class F>
F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static const auto real = next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    studio_draw_calls++;
    real(mode, first, count);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices)
{
    static const auto real = next<void (*)(GLenum, GLsizei, GLenum, const void *)>("glDrawElements");
    studio_draw_calls++;
    real(mode, count, type, indices);
}

}  // extern "C"
