// PNG images decoded with libpng and uploaded as GL textures (linear, repeat).
// decodePNG is the GL-free half, so it can be tested and fuzzed without a window.
//
// Palette images and bit depths other than 8 are expanded to 8-bit grey, RGB
// or RGBA; grey with alpha becomes RGBA (grey, grey, grey, alpha) because the
// forward-compatible context has no luminance-alpha upload. Rows are stored
// bottom row first and tightly packed (the unpack alignment is 1 at start-up).
#pragma once
#include "gl.h"
#include <cstdio>

struct PNGImage {
    unsigned int width;
    unsigned int height;
    unsigned int channels;  // 1, 3 or 4 bytes per pixel after expansion
    unsigned char *pixels;  // width*height*channels, bottom row first
};

// 0 on success; -1 (with one line on stderr naming the file) when refused.
int decodePNG(const char *filename, PNGImage *image);
// The same from an open stream; name is used in messages only.
int decodePNGStream(FILE *f, const char *name, PNGImage *image);
void freePNGImage(PNGImage *image);
// The texture, left bound to GL_TEXTURE_2D; 0 when the file is refused.
GLuint loadPNGTexture(const char *filename);
// Sets the bound GL_TEXTURE_2D's filter (minifying and magnifying) and its
// wrap on both axes.
void setTextureSampling(GLenum filter, GLenum wrap);
