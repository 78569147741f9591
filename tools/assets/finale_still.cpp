// The picture behind the credits: a deep blue stage with a faint ellipse
// where the names turn and a small headline in the band below. The roles
// ("code", "graphics", "music") are not painted here: they ride on the ring
// with their names, so the picture has nothing that a turning name could
// seem to point at.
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

    bool ok = true;
    // A small headline in the band below the ring: the roles ride above their
    // names and reach the top of the frame when a name swings up.
    ok &= drawText(pic, "credits", kWidth * 0.06f, kHeight * 0.95f, 28, Color{0.55f, 0.65f, 0.85f, 1});
    return ok && writePNG(path, pic);
}
