// The picture behind the credits: a deep blue stage with a faint ellipse
// where the names turn, and the three labels "code", "graphics", "music" in
// a column at the right, each with a thin leader line pointing at the ring.
// The names cross the middle of the frame from about 10 % to 88 % of its
// width, so the labels keep to the right margin and the band above.
#include <algorithm>
#include <cmath>
#include <string>

#include "modelkit/image.h"

using namespace mk;

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// The ring's outline as the viewer sees it: wide around the middle of the
// names (they start 21 units left of centre and end about 20 right of it),
// as tall as their swing.
constexpr float kRingX = 0.47f, kRingY = 0.52f, kRingW = 0.40f, kRingH = 0.27f;

Color stage(float u, float v)
{
    float dx = u - kRingX, dy = v - 0.5f;
    float glow = std::exp(-(dx * dx * 3.0f + dy * dy * 9.0f) * 6.0f);
    Color c{0.02f + 0.05f * v + 0.10f * glow, 0.03f + 0.06f * v + 0.16f * glow, 0.10f + 0.12f * v + 0.30f * glow, 1};
    // A thin antialiased ellipse, about 1.5 pixels wide.
    float eu = (u - kRingX) / kRingW, ev = (v - kRingY) / kRingH;
    float d = std::fabs(std::sqrt(eu * eu + ev * ev) - 1.0f) * kRingH * kHeight;
    return mix(c, Color{0.45f, 0.60f, 0.95f, 1}, 0.35f * std::max(0.0f, 1.0f - d / 1.5f));
}

}  // namespace

bool writeStill(const char *path)
{
    Image pic = makeImage(kWidth, kHeight);
    fill(pic, stage);

    // Labels at the right, top to bottom in the order the names are credited.
    const Color ink{0.92f, 0.88f, 0.70f, 1}, lead{0.75f, 0.62f, 0.35f, 0.8f};
    const char *labels[] = {"code", "graphics", "music"};
    const float size = 24;
    bool ok = true;
    for (int i = 0; i < 3; i++) {
        float baseline = kHeight * (0.38f + 0.13f * i);
        float left = kWidth * 0.985f - textWidth(labels[i], size);
        drawLine(pic, kWidth * 0.80f, baseline - size * 0.3f, left - 8, baseline - size * 0.3f, 1.2f, lead);
        ok &= drawText(pic, labels[i], left, baseline, size, ink);
    }
    // A small headline in the band above the ring.
    ok &= drawText(pic, "credits", kWidth * 0.06f, kHeight * 0.09f, 28, Color{0.55f, 0.65f, 0.85f, 1});
    return ok && writePNG(path, pic);
}
