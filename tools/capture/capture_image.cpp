/*
 * Turns RGBA frames into PNG bytes or files and lays half-size copies of them out on one labelled
 * sheet. Encoding checks the pixel buffer, hands libpng one pointer per row and collects its
 * output in a vector, which saving then passes on to be written. For the sheet, the timeline gives
 * the shots, a ground is allocated from their count and the frame size, and each frame is then
 * drawn into the cell of its index. Sizing and drawing share the column count and label height, so
 * the two must agree on the frame size.
 */
#include "capture_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "modelkit/image.h"
#include "output.h"
#include "quillox_timeline.h"

namespace {

// Labels are drawn with the regular face of the font the asset tools use.
const char *label_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Text in `shade` (0-255) over a strip of `background`, written into img at
// (x, top); the strip clips the text at its own right edge.
void drawLabel(Image &img, int x, int top, int width, int height, int baseline, int px, const char *text)
{
    const unsigned char background = 24, shade = 235;
    width = std::min(width, img.width - x);
    height = std::min(height, img.height - top);
    if (width <= 0 || height <= 0)
        return;
    const float bg = background / 255.0f, fg = shade / 255.0f;
    // The strip holds three floats per pixel and the image four bytes, hence the different strides
    // below; the image's alpha is left as it was.
    mk::Image strip = mk::makeImage(width, height, 3, {bg, bg, bg, 1});
    mk::drawText(strip, text, 0, (float)baseline, (float)px, {fg, fg, fg, 1}, label_font);
    for (int y = 0; y < height; y++)
        for (int c = 0; c < width; c++) {
            unsigned char *p = &img.pixels[((size_t)(top + y) * img.width + x + c) * 4];
            for (int k = 0; k < 3; k++)
                p[k] = (unsigned char)std::lround(
                    std::clamp(strip.pixels[((size_t)y * width + c) * 3 + k], 0.0f, 1.0f) * 255);
        }
}

}  // namespace

const char *contactLabelFont()
{
    return label_font;
}

void Image::flipRows()
{
    const size_t stride = (size_t)width * 4;
    std::vector<unsigned char> tmp(stride);
    // With an odd height the middle row stays put: of 5 rows, 0 swaps with 4 and 1 with 3.
    for (int r = 0; r < height / 2; r++) {
        unsigned char *a = &pixels[r * stride], *b = &pixels[(height - 1 - r) * stride];
        memcpy(tmp.data(), a, stride);
        memcpy(a, b, stride);
        memcpy(b, tmp.data(), stride);
    }
}

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t n)
{
    auto *out = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void noFlush(png_structp) {}

// libpng's errors end the encoding quietly; the caller reports.
void pngError(png_structp png, png_const_charp)
{
    // libpng requires that an error handler does not return; this jump lands at the setjmp in
    // encodeRows.
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Kept apart so nothing in the caller lives across libpng's longjmp.
bool encodeRows(png_structp png, png_infop info, const Image &img, png_bytep *rows, std::vector<unsigned char> &out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, appendBytes, noFlush);
    // zlib's usual level, since frames come by the hundred.
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    // The rows have four bytes per pixel while the header declares RGB, so this transform must
    // skip every fourth byte.
    png_write_png(png, info, PNG_TRANSFORM_STRIP_FILLER_AFTER, nullptr);
    return true;
}

}  // namespace

bool encodePNG(const Image &img, std::vector<unsigned char> &out)
{
    out.clear();
    // The exact size match keeps every row pointer made below inside the buffer.
    if (img.width <= 0 || img.height <= 0 || img.pixels.size() != (size_t)img.width * img.height * 4)
        return false;
    // Frames are opaque: store RGB and drop the alpha the framebuffer carries.
    std::vector<png_bytep> rows((size_t)img.height);
    for (int y = 0; y < img.height; y++)
        rows[(size_t)y] = const_cast<png_bytep>(&img.pixels[(size_t)y * img.width * 4]);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && encodeRows(png, info, img, rows.data(), out);
    // Reached after success and failure alike, since encodeRows turns libpng's jump into a plain
    // false.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return ok;
}

bool Image::save(const std::string &path, std::string &why) const
{
    std::vector<unsigned char> png;
    if (!encodePNG(*this, png)) {
        why = "cannot encode " + path + " as PNG";
        return false;
    }
    return writeFileSafely(path, png.data(), png.size(), why);
}

bool Image::save(const std::string &path) const
{
    std::string why;
    return save(path, why);
}

std::vector<ContactShot> contactShots()
{
    std::vector<ContactShot> shots;
    for (int i = 0; i < kTimelineRows; i++) {
        const TimelineRow &r = kTimeline[i];
        // Rows are numbered from 1, and a window from 4 to 10 s is shown at 7 s.
        shots.push_back({i + 1, r.scene, (r.start + r.end) / 2, r.start, r.end});
    }
    // The closing scene has no end; the sheet shows its first ten seconds.
    const double endeEnd = kEndeStart + 10.0;
    shots.push_back({kTimelineRows + 1, "ende", (kEndeStart + endeEnd) / 2, kEndeStart, endeEnd});
    return shots;
}

namespace {

const int sheetColumns = 6, labelHeight = 22;

}  // namespace

void contactSheetSize(int shots, int frameWidth, int frameHeight, long &width, long &height)
{
    // Rounds up, so 13 shots take (13 + 5) / 6 = 3 rows.
    const long rows = (shots + sheetColumns - 1) / sheetColumns;
    width = (long)sheetColumns * (frameWidth / 2);
    height = rows * (frameHeight / 2 + labelHeight);
}

Image contactSheetFor(int shots, int frameWidth, int frameHeight)
{
    long w, h;
    contactSheetSize(shots, frameWidth, frameHeight, w, h);
    Image sheet((int)w, (int)h);
    // The same grey as the label strips' background, so their edges do not show.
    for (size_t i = 0; i < sheet.pixels.size(); i += 4) {
        sheet.pixels[i] = sheet.pixels[i + 1] = sheet.pixels[i + 2] = 24;
        sheet.pixels[i + 3] = 255;
    }
    return sheet;
}

void drawContactCell(Image &sheet, int index, const ContactShot &shot, const Image &frame)
{
    const int fw = sheet.width / sheetColumns, fh = frame.height / 2;
    // For 1920x1080 frames, index 7 falls in column 1 of row 1, at ox = 960 and oy = 540 + 22 =
    // 562.
    const int ox = (index % sheetColumns) * fw, oy = (index / sheetColumns) * (fh + labelHeight);
    const int w = std::min(frame.width / 2, fw), h = std::min(fh, sheet.height - oy);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int k = 0; k < 4; k++) {
                // Box filter of the 2x2 block.
                int s = 0;
                // Four bytes add up to at most 1020, so the quarter fits a byte again; the
                // division rounds down.
                for (int dy = 0; dy < 2; dy++)
                    for (int dx = 0; dx < 2; dx++)
                        s += frame.pixels[((size_t)(2 * y + dy) * frame.width + 2 * x + dx) * 4 + k];
                sheet.pixels[((size_t)(oy + y) * sheet.width + ox + x) * 4 + k] = (unsigned char)(s / 4);
            }
    char text[96];
    snprintf(text, sizeof text, "%d %s  %.3f s", shot.row, shot.scene, shot.time);
    // Small frames get a smaller label, cut at the frame's right edge.
    drawLabel(sheet, ox + 4, oy + fh, fw - 6, labelHeight, 16, fw >= 300 ? 13 : 10, text);
}
