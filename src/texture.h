// PNG images decoded with libpng and uploaded as GL textures (linear, repeat).
// decodePNG is the GL-free half, so it can be tested and fuzzed without a window.
#pragma once
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

struct PNGImage {
    unsigned int width;
    unsigned int height;
    unsigned int channels;   // 1, 2, 3 or 4 bytes per pixel after expansion
    unsigned char *pixels;   // width*height*channels, bottom row first
};

// 0 on success; -1 (with one line on stderr naming the file) when refused.
int decodePNG(const char *filename, PNGImage *image);
void freePNGImage(PNGImage *image);
GLuint loadPNGTexture(const char *filename);
