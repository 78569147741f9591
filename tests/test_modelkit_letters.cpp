// 3D letters from the default font: every letter a..z is a closed solid that
// winds outwards, stands on the baseline with the font's proportions, and
// words are laid out by the font's advances.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "modelkit/letters.h"

using namespace mk;

namespace {

double volume(const Mesh &m)
{
    double v = 0;
    for (const Tri &t : m.triangles)
        v += dot(m.positions[t.a], cross(m.positions[t.b], m.positions[t.c]));
    return v / 6.0;
}

// Each edge, by position, used once in each direction.
bool closedSurface(const Mesh &m)
{
    using P = std::tuple<float, float, float>;
    std::map<std::pair<P, P>, int> edges;
    auto key = [&](uint32_t i) { return P{m.positions[i].x, m.positions[i].y, m.positions[i].z}; };
    for (const Tri &t : m.triangles) {
        uint32_t v[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k)
            edges[{key(v[k]), key(v[(k + 1) % 3])}]++;
    }
    for (const auto &e : edges) {
        auto back = edges.find({e.first.second, e.first.first});
        if (e.second != 1 || back == edges.end() || back->second != 1)
            return false;
    }
    return true;
}

int normalsAgainstWinding(const Mesh &m)
{
    int bad = 0;
    for (const Tri &t : m.triangles) {
        Vec3 fn = cross(m.positions[t.b] - m.positions[t.a], m.positions[t.c] - m.positions[t.a]);
        if (length(fn) < 1e-12f)
            continue;
        for (uint32_t v : {t.a, t.b, t.c})
            if (dot(normalize(fn), m.normals[v]) <= 0.0f)
                ++bad;
    }
    return bad;
}

}  // namespace

TEST(ModelkitLetters, EveryLowercaseLetterIsAClosedOutwardSolid)
{
    LetterStyle style;
    for (char c = 'a'; c <= 'z'; ++c) {
        SCOPED_TRACE(std::string(1, c));
        Mesh m = letter(char32_t(c), style);
        std::string why;
        ASSERT_TRUE(valid(m, &why)) << why;
        ASSERT_GE(triangleCount(m), 12u);  // 'l' is a plain bar
        EXPECT_TRUE(closedSurface(m));
        EXPECT_EQ(normalsAgainstWinding(m), 0);
        EXPECT_GT(volume(m), 0.005);
        Bounds b = bounds(m);
        EXPECT_FLOAT_EQ(b.min.z, -0.1f);
        EXPECT_FLOAT_EQ(b.max.z, 0.1f);
        EXPECT_GT(b.max.y, 0.5f);  // every lowercase letter reaches the x-height
        EXPECT_LT(b.max.y, 0.8f);
        EXPECT_GE(b.min.x, -0.05f);  // drawn from the pen onwards
    }
}

TEST(ModelkitLetters, ProportionsFollowTheFont)
{
    float advance = 0;
    Outline h = glyphOutline('H', {}, &advance);
    EXPECT_EQ(h.size(), 1u);
    EXPECT_NEAR(advance, 0.837, 0.01);  // DejaVu Sans Bold's 'H'
    Mesh H = letter('H');
    Bounds b = bounds(H);
    EXPECT_NEAR(b.min.y, 0, 1e-6);       // on the baseline
    EXPECT_NEAR(b.max.y, 0.729, 0.005);  // cap height
    // descenders go below the baseline, holes are holes
    EXPECT_LT(bounds(letter('g')).min.y, -0.15f);
    EXPECT_EQ(glyphOutline('o').size(), 2u);
    EXPECT_EQ(glyphOutline('B').size(), 3u);
    Mesh o = letter('o');
    Outline loops = glyphOutline('o');
    double filled = std::max(volume(extrude({loops[0]}, 0.2f)), volume(extrude({loops[1]}, 0.2f)));
    EXPECT_LT(volume(o), 0.8 * filled);
    // size scales everything, depth only z
    LetterStyle big;
    big.size = 2, big.depth = 1;
    Bounds bb = bounds(letter('H', big));
    EXPECT_NEAR(bb.max.y, 2 * b.max.y, 1e-4);
    EXPECT_FLOAT_EQ(bb.max.z, 0.5f);
}

TEST(ModelkitLetters, BevelledLettersStayClosedAndKeepTheirOutline)
{
    LetterStyle s;
    s.bevel = 0.015f;
    for (char32_t c : {U'a', U'e', U'k', U'w', U'O'}) {
        Mesh plain = letter(c), bevelled = letter(c, s);
        EXPECT_TRUE(closedSurface(bevelled));
        EXPECT_EQ(normalsAgainstWinding(bevelled), 0);
        EXPECT_LT(volume(bevelled), volume(plain));
        EXPECT_NEAR(bounds(bevelled).max.x, bounds(plain).max.x, 1e-5);
    }
}

TEST(ModelkitLetters, WordsFollowAdvancesAndSpacesAreEmpty)
{
    float wa = 0, wb = 0, wab = 0;
    glyphOutline('a', {}, &wa);
    glyphOutline('b', {}, &wb);
    Mesh ab = word("ab", {}, &wab);
    EXPECT_NEAR(wab, wa + wb, 0.05);  // kerning may nudge the pair
    EXPECT_EQ(triangleCount(ab), triangleCount(letter('a')) + triangleCount(letter('b')));
    EXPECT_GT(bounds(ab).max.x, wa);
    EXPECT_TRUE(closedSurface(ab));
    float spaced = 0;
    word("a b", {}, &spaced);
    EXPECT_GT(spaced, wab + 0.2f);
    EXPECT_EQ(triangleCount(letter(' ')), 0u);
    LetterStyle missing;
    missing.font = "/nonexistent.ttf";
    float adv = 0;
    EXPECT_TRUE(glyphOutline('a', missing, &adv).empty());
    EXPECT_EQ(adv, -1);
    EXPECT_EQ(triangleCount(word("abc", missing)), 0u);
}
