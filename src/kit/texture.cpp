/*
 * Turns a PNG file into rows of 8-bit pixels and, if asked, into a GL texture. decodePNG opens the
 * file for decodePNGStream, which judges the declared size from the first 24 bytes before
 * decodeWithPNG lets libpng expand the picture. A libpng error jumps back into decodeWithPNG, so
 * the message and the buffers belong to decodePNGStream, which releases them on failure. On
 * success the pixel block passes to the PNGImage and lives until freePNGImage; loadPNGTexture
 * calls that itself once GL has its copy.
 */
#include "texture.h"

#include "assetfile.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// What the expanded pixels may take; the declared size is checked first
// (kMaxImagePixels), this catches what an expansion adds.
constexpr size_t kMaxPixelBytes = 4 * (size_t)kMaxImagePixels;

// PNG stores its integers high byte first: 00 00 01 00 gives 256. The casts come before the shifts
// so that a first byte of 128 or more does not run into the sign bit of an int.
uint32_t bigEndian32(const unsigned char *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

struct DecodeState {
    const char *name;
    char message[160];
};

// libpng requires that its error handler does not return. The text is copied first, since msg need
// not outlive the jump; 159 characters of it fit.
void pngError(png_structp png, png_const_charp msg)
{
    DecodeState *st = (DecodeState *)png_get_error_ptr(png);
    snprintf(st->message, sizeof st->message, "%s", msg);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp)
{
    // Ancillary-chunk complaints (colour profiles and the like) do not stop the load.
}

// Everything that must survive a longjmp lives here, outside the setjmp frame.
struct DecodeBuffers {
    // Ends up in the PNGImage on success, freed by decodePNGStream on failure.
    unsigned char *pixels;
    png_bytep *rows;
};

// Expects f just past the 8-byte signature. The libpng structures are destroyed on every way out,
// but buf is left to the caller, whatever the result.
int decodeWithPNG(FILE *f, DecodeState *st, PNGImage *image, DecodeBuffers *buf)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, st, pngError, pngWarning);
    if (!png) {
        snprintf(st->message, sizeof st->message, "cannot create the PNG reader");
        return -1;
    }
    png_infop info = png_create_info_struct(png);
    png_infop endinfo = png_create_info_struct(png);
    if (!info || !endinfo) {
        png_destroy_read_struct(&png, info ? &info : nullptr, endinfo ? &endinfo : nullptr);
        snprintf(st->message, sizeof st->message, "cannot create the PNG reader");
        return -1;
    }
    // A later libpng error comes back here with a nonzero value. png, info and endinfo are not
    // assigned after this point, so they still hold good values for the clean-up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &endinfo);
        return -1;
    }
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_init_io(png, f);
    // Without this libpng would look for the signature again in the bytes that follow it.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    int colour = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (depth == 16)
        png_set_strip_16(png);
    // Grey with alpha becomes four channels, because loadPNGTexture has no format for two. Plain
    // grey stays at one.
    if (colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // Has to follow the transformations above: the sizes read below then describe the converted
    // rows, not those in the file.
    png_read_update_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    unsigned int channels = png_get_channels(png, info);
    size_t rowbytes = png_get_rowbytes(png, info);
    size_t stride = (size_t)width * channels;
    if (channels < 1 || channels > 4 || rowbytes != stride || png_get_bit_depth(png, info) != 8) {
        snprintf(st->message, sizeof st->message, "unsupported pixel layout");
        png_destroy_read_struct(&png, &info, &endinfo);
        return -1;
    }
    if (stride * height > kMaxPixelBytes) {
        snprintf(st->message, sizeof st->message, "image of %ux%u is too large", width, height);
        png_destroy_read_struct(&png, &info, &endinfo);
        return -1;
    }
    buf->pixels = (unsigned char *)malloc(stride * height + 1);
    buf->rows = (png_bytep *)malloc(sizeof(png_bytep) * (height + 1));
    if (!buf->pixels || !buf->rows) {
        snprintf(st->message, sizeof st->message, "out of memory");
        png_destroy_read_struct(&png, &info, &endinfo);
        return -1;
    }
    // The first row of the file (top of the picture) is the last row of the block.
    for (png_uint_32 i = 0; i < height; i++)
        buf->rows[height - 1 - i] = buf->pixels + stride * i;
    png_read_image(png, buf->rows);
    png_destroy_read_struct(&png, &info, &endinfo);

    image->width = width;
    image->height = height;
    image->channels = channels;
    return 0;
}

}  // namespace

// f must be seekable and stand at its start; it stays open. After a failure pixels is null and the
// sizes are 0.
int decodePNGStream(FILE *f, const char *name, PNGImage *image)
{
    image->width = image->height = image->channels = 0;
    image->pixels = nullptr;
    // The signature, then the image header's length, type, width and height:
    // the size is judged from these before libpng decodes anything.
    unsigned char head[24];
    const size_t got = fread(head, 1, sizeof head, f);
    // The count is tested first, so bytes that were not read are not looked at. Five bytes are no
    // PNG; twenty with a good signature are a damaged one.
    if (got < 8 || png_sig_cmp(head, 0, 8) != 0) {
        warning(name, 0, "not a PNG file");
        return -1;
    }
    if (got < sizeof head || bigEndian32(head + 8) != 13 || memcmp(head + 12, "IHDR", 4) != 0) {
        warning(name, 0, "damaged PNG: it does not begin with its image header");
        return -1;
    }
    const uint32_t width = bigEndian32(head + 16), height = bigEndian32(head + 20);
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32.
    if (width > kMaxImageSide || height > kMaxImageSide || (unsigned long long)width * height > kMaxImagePixels) {
        warning(name, 0, "declares %ux%u pixels, more than an image may have (%llu pixels, %u a side)", width, height,
                kMaxImagePixels, kMaxImageSide);
        return -1;
    }
    if (fseek(f, 8, SEEK_SET) != 0) {
        warning(name, 0, "cannot read back its header: %s", strerror(errno));
        return -1;
    }
    DecodeState st;
    st.name = name;
    st.message[0] = '\0';
    DecodeBuffers buf = {nullptr, nullptr};
    int r = decodeWithPNG(f, &st, image, &buf);
    // The rows only point into pixels and serve the decoding alone, so they go on success and
    // failure alike.
    free(buf.rows);
    if (r != 0) {
        free(buf.pixels);
        image->width = image->height = image->channels = 0;
        warning(name, 0, "damaged PNG: %s", st.message[0] ? st.message : "unknown error");
        return -1;
    }
    image->pixels = buf.pixels;
    return 0;
}

int decodePNG(const char *filename, PNGImage *image)
{
    image->width = image->height = image->channels = 0;
    image->pixels = nullptr;
    FILE *f = openAsset(filename, kMaxImageBytes);
    if (!f)
        return -1;
    int r = decodePNGStream(f, filename, image);
    fclose(f);
    return r;
}

void freePNGImage(PNGImage *image)
{
    free(image->pixels);
    image->pixels = nullptr;
}

// Needs a current GL context. Gives 0 on failure, otherwise a texture that the caller owns and
// that is still bound to GL_TEXTURE_2D.
GLuint loadPNGTexture(const char *filename)
{
    PNGImage image;
    if (decodePNG(filename, &image) != 0)
        return 0;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (image.width > (unsigned int)maxSize || image.height > (unsigned int)maxSize) {
        warning(filename, 0, "image of %ux%u exceeds the GL limit of %d", image.width, image.height, maxSize);
        freePNGImage(&image);
        return 0;
    }
    GLenum format = GL_RED;
    if (image.channels == 3)
        format = GL_RGB;
    else if (image.channels == 4)
        format = GL_RGBA;

    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // No mipmaps are made, and GL's default minifying filter would need them for the texture to be
    // complete.
    setTextureSampling(GL_LINEAR, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)image.width, (GLsizei)image.height, 0, format, GL_UNSIGNED_BYTE,
                 image.pixels);
    // glTexImage2D has read the pixels by the time it returns.
    freePNGImage(&image);
    return tex;
}

// Acts on the texture now bound to GL_TEXTURE_2D. filter serves magnification too, so it must be
// GL_NEAREST or GL_LINEAR, not a mipmap filter.
void setTextureSampling(GLenum filter, GLenum wrap)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}
