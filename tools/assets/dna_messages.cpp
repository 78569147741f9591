// The two message images of act three: light text on transparency, with a soft
// dark halo so it stays readable over bright geometry. They are stretched over
// the whole screen, so the text keeps wide margins and works at 4:3 and 5:4.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "modelkit/image.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// One line of text, centred on cx, letter by letter so the tracking can be
// opened up; drawn white, so the alpha channel is the text's coverage.
bool drawLine(mk::Image &img, const std::string &text, float pixels, float cx, float baseline, float spacing)
{
    float width = 0;
    for (char ch : text) {
        float w = mk::textWidth(std::string(1, ch), pixels);
        if (w < 0)
            return false;
        width += w + spacing;
    }
    float pen = cx - (width - spacing) / 2;
    for (char ch : text) {
        std::string glyph(1, ch);
        if (!mk::drawText(img, glyph, std::round(pen), baseline, pixels, {1, 1, 1, 1}))
            return false;
        pen += mk::textWidth(glyph, pixels) + spacing;
    }
    return true;
}

// Ink where the text is, over a soft near-black halo (the coverage blurred
// and strengthened) that keeps it readable over bright geometry.
mk::Image inkWithHalo(const mk::Image &text, const float ink[3])
{
    mk::Image halo = text;
    mk::blur(halo, 4);
    mk::Image out = mk::makeImage(text.width, text.height, 4, {0, 0, 0, 0});
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
        float t = text.pixels[i + 3];
        float s = std::min(1.0f, halo.pixels[i + 3] * 2.5f) * 0.75f;
        float a = t + s * (1 - t);
        for (int c = 0; c < 3; c++)
            // Premultiplied mix of ink over the shadow, stored straight.
            out.pixels[i + c] = a > 0 ? std::clamp((ink[c] * t + 0.02f * s * (1 - t)) / a, 0.0f, 1.0f) : 0.0f;
        out.pixels[i + 3] = std::clamp(a, 0.0f, 1.0f);
    }
    return out;
}

struct Line {
    const char *text;
    int pixels;
    float cx;        // fraction of the width
    float baseline;  // fraction of the height
    float spacing;
};

bool message(const char *path, const std::vector<Line> &lines, const float ink[3])
{
    mk::Image text = mk::makeImage(kWidth, kHeight, 4, {0, 0, 0, 0});
    for (const Line &l : lines)
        if (!drawLine(text, l.text, (float)l.pixels, l.cx * kWidth, std::round(l.baseline * kHeight), l.spacing))
            return false;
    return mk::writePNG(path, inkWithHalo(text, ink));
}

}  // namespace

bool writeMessages()
{
    // The columns stand in the left half of the screen: the first message sits
    // to their right, where the glow spills over it.
    const float cold[3] = {0.80f, 0.95f, 1.0f};
    bool ok = message("data/simplemsg.png",
                      {
                          {"LIFE IS SIMPLE", 44, 0.73f, 0.32f, 3},
                          {"A  T  G  C", 84, 0.73f, 0.50f, 2},
                          {"four letters, twisted", 27, 0.73f, 0.62f, 1},
                          {"until they mean something", 27, 0.73f, 0.67f, 1},
                      },
                      cold);
    // The molecule fills the frame: the second message rides the lower third.
    const float warm[3] = {1.0f, 0.92f, 0.75f};
    ok = message("data/checkmsg.png",
                 {
                     {"CHECK THE CODE", 84, 0.5f, 0.16f, 5},
                     {"three billion letters, copied without a typo", 34, 0.5f, 0.84f, 1},
                     {"(mostly)", 30, 0.5f, 0.90f, 1},
                 },
                 warm) &&
         ok;
    return ok;
}
