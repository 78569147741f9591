// Placement math of act four: the credits ring and its letter spacing, the
// roles that travel with their names and the fading of a name another hides,
// the greetings curve with its timing and skipped spaces, the swaying camera and
// opposite logo angles of the closing scene. Checked on the pure layout
// functions the scenes draw from, so a count here is a count of draw calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "matrix.h"
#include "quillox.h"
#include "quillox_finale.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Credits, LetterColumnsOfTheNames)
{
    struct Case {
        int name;
        float x[6];
    };
    const Case cases[] = {
        {0, {-21, -14, -7, 0, 5.4f, 12}},  // "morvek": the last two close up
        {1, {-21, -14, -7, 0, 7}},         // "telun"
        {2, {-21, -14, -7, 0, 7, 14}},     // "zordag"
    };
    LetterPlacement placed[kCreditLetters];
    ASSERT_EQ(creditsLayout(1.0, placed), kCreditLetters);
    int k = 0;
    for (const Case &c : cases) {
        const char *s = credit_names[c.name];
        for (int i = 0; s[i]; i++, k++) {
            EXPECT_NEAR(placed[k].x, c.x[i], 1e-5) << s << " letter " << i;
            EXPECT_EQ(placed[k].letter, s[i] - 'a') << s << " letter " << i;
        }
    }
    EXPECT_EQ(k, kCreditLetters);
    EXPECT_STREQ(credit_names[0], "morvek");
    EXPECT_STREQ(credit_names[1], "telun");
    EXPECT_STREQ(credit_names[2], "zordag");
}

TEST(Credits, RingTurnsOneRadianPerSecond)
{
    // At t = 2πn the coding name stands at the ring's point nearest the eye.
    for (int n : {0, 1, 33}) {
        float y, z;
        creditRing(2 * kPi * n, kCreditPhases[0], &y, &z);
        EXPECT_NEAR(y, 0.0f, 1e-4) << n;
        EXPECT_NEAR(z, -60.0f, 1e-4) << n;
    }
    // Every name stays on the circle of radius 10 about (0, 0, -70), and the
    // three keep their phases apart.
    for (double t : {205.95, 210.0, 219.64}) {
        LetterPlacement placed[kCreditLetters];
        creditsLayout(t, placed);
        for (int i = 0; i < kCreditLetters; i++)
            EXPECT_NEAR(std::hypot(placed[i].y, placed[i].z + 70.0f), 10.0f, 1e-4);
        EXPECT_NEAR(placed[0].y, (float)(10 * std::sin(t)), 1e-5);
        EXPECT_NEAR(placed[6].y, (float)(10 * std::sin(t + 2 * kPi / 3)), 1e-5);
        EXPECT_NEAR(placed[11].z, (float)(10 * std::cos(t + kPi / 3) - 70), 1e-5);
        // All letters of a name share one height.
        EXPECT_EQ(placed[0].y, placed[5].y);
        EXPECT_EQ(placed[6].z, placed[10].z);
    }
}

// Each role goes with its name: the label's letters stand on the name's own
// plane just above it, at every instant of the scene, whatever the ring does.
TEST(Credits, EachRoleMovesWithItsName)
{
    const char *const roles[kCreditNames] = {"code", "graphics", "music"};  // morvek, telun, zordag
    for (double t = 205.95; t <= 219.64; t += 0.05) {
        LetterPlacement placed[kCreditLetters];
        creditsLayout(t, placed);
        int first = 0;
        for (int name = 0; name < kCreditNames; name++) {
            const LetterPlacement &at = placed[first];
            LetterPlacement label[kCreditLabelLetters];
            int n = creditLabelLayout(name, at.y, at.z, label);
            ASSERT_EQ(n, (int)strlen(roles[name]));
            for (int i = 0; i < n; i++) {
                EXPECT_EQ(label[i].letter, roles[name][i] - 'a');
                EXPECT_FLOAT_EQ(label[i].z, at.z) << t;
                // Above the ascenders (6 units), below the next line a name would need.
                EXPECT_GT(label[i].y - at.y, 6.0f) << t;
                EXPECT_LT(label[i].y - at.y, 8.0f) << t;
                // Over the name's own letters, left to right, small enough to stay within them.
                EXPECT_GE(label[i].x, placed[first].x - 1e-4f);
                EXPECT_LE(label[i].x + 6.0f * kCreditLabelScale,
                          placed[first + strlen(credit_names[name]) - 1].x + 6.0f);
                if (i > 0) {
                    EXPECT_GT(label[i].x, label[i - 1].x);
                }
            }
            first += (int)strlen(credit_names[name]);
        }
    }
}

// No name that shows is half hidden by a nearer one. Seen from the eye (the
// letters' height over their distance), a name reaching from 1.2 units under
// its baseline to 6 above; every half second of the scene and between.
TEST(Credits, NoShownNameIsHiddenByANearerOne)
{
    int shownTogether = 0, faded = 0;
    for (double t = 205.95; t <= 219.64; t += 0.01) {
        float y[kCreditNames], z[kCreditNames], visible[kCreditNames];
        creditVisibility(t, visible);
        for (int i = 0; i < kCreditNames; i++) {
            creditRing(t, kCreditPhases[i], &y[i], &z[i]);
            EXPECT_GE(visible[i], 0.0f);
            EXPECT_LE(visible[i], 1.0f);
        }
        int shown = 0;
        for (int i = 0; i < kCreditNames; i++) {
            shown += visible[i] > 0.5f;
            faded += visible[i] < 0.01f;
            for (int j = 0; j < kCreditNames; j++) {
                if (i == j || z[j] <= z[i] || visible[i] < 0.5f || visible[j] < 0.5f)
                    continue;
                double lo = std::max((y[i] - 1.2) / -z[i], (y[j] - 1.2) / -z[j]);
                double hi = std::min((y[i] + 6.0) / -z[i], (y[j] + 6.0) / -z[j]);
                double height = 7.2 / -z[i];
                EXPECT_LT(std::max(0.0, hi - lo) / height, 0.5)
                    << credit_names[j] << " hides " << credit_names[i] << " at " << t;
            }
        }
        // The ring never empties: at least one name reads at every instant.
        EXPECT_GE(shown, 1) << t;
        shownTogether += shown >= 2;
    }
    // Most of the time two or three names read at once; where two meet, one fades.
    EXPECT_GT(shownTogether, 1369 * 3 / 4);
    EXPECT_GT(faded, 0);
}

// At t = 2π·n "zordag" and "telun" stand at the same height, one behind the
// other: the nearer shows and the one behind has faded.
TEST(Credits, TheNameBehindFadesWhereTwoMeet)
{
    float visible[kCreditNames];
    creditVisibility(2 * kPi * 33, visible);
    EXPECT_FLOAT_EQ(visible[0], 1.0f);  // morvek, in front
    EXPECT_FLOAT_EQ(visible[2], 1.0f);  // zordag, nearer of the two
    EXPECT_FLOAT_EQ(visible[1], 0.0f);  // telun, right behind zordag
}

TEST(Credits, StillKeepsItsShapeAtEveryFrameAspect)
{
    struct Case {
        int width, height, x0, x1;
    };
    // A 1024x768 still: 4:3 fills the frame exactly, wider frames get
    // margins, 5:4 loses a little of each side.
    const Case cases[] = {{1024, 768, 0, 1024},
                          {640, 480, 0, 640},
                          {1920, 1080, 240, 1680},
                          {2560, 1600, 213, 2346},
                          {1280, 1024, -42, 1323}};
    for (const Case &c : cases) {
        int x0 = -1, x1 = -1;
        stillSpan(c.width, c.height, 1024, 768, &x0, &x1);
        EXPECT_EQ(x0, c.x0) << c.width << "x" << c.height;
        EXPECT_EQ(x1, c.x1) << c.width << "x" << c.height;
        EXPECT_NEAR(double(x1 - x0) / c.height, 4.0 / 3.0, 1.0 / c.height);
    }
}

TEST(Greetings, TextAndCurveTables)
{
    EXPECT_EQ(std::strlen(kGreetingText), (size_t)kGreetingLength);
    int spaces = 0;
    for (int i = 0; i < kGreetingLength; i++) {
        char c = kGreetingText[i];
        EXPECT_TRUE(c == ' ' || (c >= 'a' && c <= 'z')) << i;
        spaces += c == ' ';
    }
    EXPECT_EQ(spaces, 13);
}

TEST(Greetings, PercentBoundsAreInclusive)
{
    struct Case {
        float percent;
        char c;
        bool drawn;
    };
    const Case cases[] = {
        {0.0f, 'p', true},        {1.0f, 'p', true},  {0.5f, 'q', true},  {-1e-7f, 'p', false},
        {1.0000001f, 'p', false}, {0.5f, ' ', false}, {0.0f, ' ', false}, {-3.0f, 'z', false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(greetingVisible(c.percent, c.c), c.drawn) << c.percent << " '" << c.c << "'";
    // percent = t/4 - 0.1 i: character i starts at 0.4 i seconds.
    EXPECT_EQ(greetingPercent(0.0, 0), 0.0f);
    EXPECT_EQ(greetingPercent(4.0, 0), 1.0f);
    EXPECT_NEAR(greetingPercent(4.0, 10), 0.0f, 1e-7);
    EXPECT_LT(greetingPercent(3.9, 10), 0.0f);
    EXPECT_NEAR(greetingPercent(41.2, 93), 1.0f, 1e-6);
}

TEST(Greetings, FirstLetterRunsFromFirstToLastControlPoint)
{
    LetterPlacement placed[kGreetingSlots];
    ASSERT_EQ(greetingsLayout(0.0, placed), 1);
    EXPECT_EQ(placed[0].letter, 'p' - 'a');
    EXPECT_NEAR(placed[0].x, -29.221f, 1e-4);
    EXPECT_NEAR(placed[0].y, 20.802f, 1e-4);
    EXPECT_NEAR(placed[0].z, -56.778f, 1e-4);

    // At t = 4 the first letter is at the end and the eleventh character has
    // just started; between them stand "lume" and "tarvo", the space skipped.
    int n = greetingsLayout(4.0, placed);
    ASSERT_GE(n, 2);
    EXPECT_NEAR(placed[0].x, 31.486f, 1e-3);
    EXPECT_NEAR(placed[0].y, -14.754f, 1e-3);
    EXPECT_NEAR(placed[0].z, -51.843f, 1e-3);
    float start[3];
    greetingPoint(0.0f, start);
    EXPECT_NEAR(placed[n - 1].x, start[0], 1e-3);
    EXPECT_EQ(placed[n - 1].letter, kGreetingText[10] - 'a');
}

TEST(Greetings, SpacesAreNeverDrawnAndAtMostElevenCharactersRun)
{
    // Walk the whole window; the letters drawn must be exactly the non-space
    // characters whose percent lies in [0, 1], in text order.
    for (double t = 0.0; t <= 41.242; t += 0.05) {
        LetterPlacement placed[kGreetingSlots];
        int n = greetingsLayout(t, placed);
        int expect = 0, window = 0;
        for (int i = 0; i < kGreetingLength; i++) {
            float p = (float)(t / 4 - 0.1 * (float)i);
            if (p < 0 || p > 1)
                continue;
            window++;
            if (kGreetingText[i] == ' ')
                continue;
            ASSERT_LT(expect, n) << t;
            EXPECT_EQ(placed[expect].letter, kGreetingText[i] - 'a') << t << " char " << i;
            expect++;
        }
        EXPECT_EQ(n, expect) << t;
        EXPECT_LE(window, 11) << t;
        for (int k = 0; k < n; k++)
            EXPECT_TRUE(placed[k].letter >= 0 && placed[k].letter < 26);
    }
    // The last character reaches the end of the curve before the window closes.
    LetterPlacement placed[kGreetingSlots];
    int n = greetingsLayout(41.2, placed);
    ASSERT_GE(n, 1);
    EXPECT_EQ(placed[n - 1].letter, 'k' - 'a');
    EXPECT_NEAR(placed[n - 1].x, 31.486f, 1e-2);
}

TEST(Letters, ModelMatrixStandsLettersUpFacingTheViewer)
{
    float m[16];
    letterModelMatrix(1, 2, -3, m);
    auto apply = [&](const float p[3], float w, float out[3]) {
        for (int r = 0; r < 3; r++)
            out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * w;
    };
    const float up[3] = {0, 0, 1}, front[3] = {0, -1, 0}, origin[3] = {0, 0, 0};
    float o[3];
    apply(up, 0, o);  // the letter's +z height becomes view +y
    EXPECT_NEAR(o[0], 0, 1e-6);
    EXPECT_NEAR(o[1], 1, 1e-6);
    EXPECT_NEAR(o[2], 0, 1e-6);
    apply(front, 0, o);  // its -y face turns to +z, towards the eye
    EXPECT_NEAR(o[2], 1, 1e-6);
    apply(origin, 1, o);
    EXPECT_FLOAT_EQ(o[0], 1);
    EXPECT_FLOAT_EQ(o[1], 2);
    EXPECT_FLOAT_EQ(o[2], -3);
}

TEST(Ende, EyeSwaysOnItsArc)
{
    struct Case {
        float time;
        float x, z;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {(float)(100 * kPi), 0.0f, 0.0f},  // sin = 0 again
        {(float)(kPi / 2), (float)(14.266 * std::cos(kPi / 2 + 0.7)),
         (float)(14.266 * std::sin(kPi / 2 + 0.7) - 14.266)},  // sin = 1
    };
    for (const Case &c : cases) {
        float eye[3];
        endeEye(c.time, eye);
        EXPECT_NEAR(eye[0], c.x, 2e-3) << c.time;
        EXPECT_EQ(eye[1], 0.0f);
        EXPECT_NEAR(eye[2], c.z, 2e-3) << c.time;
    }
    float eye[3];
    endeEye((float)(kPi / 2), eye);
    EXPECT_NEAR(eye[0], -9.19f, 0.01f);
    EXPECT_NEAR(eye[2], -3.35f, 0.01f);

    // At sin = 0 the camera looks straight down -z at the logos.
    float cam[16];
    endeCamera(0.0f, cam);
    EXPECT_NEAR(cam[0], 1, 1e-6);
    EXPECT_NEAR(cam[5], 1, 1e-6);
    EXPECT_NEAR(cam[10], 1, 1e-6);
    EXPECT_NEAR(cam[14], 0, 1e-5);
}

TEST(Ende, LogosTurnAtOppositeAngles)
{
    for (float t : {315.915f, 316.5f, 400.25f, 1000.0f, 0.0f}) {
        float a = endeLogoAngle(t, 0), b = endeLogoAngle(t, 1);
        EXPECT_EQ(a + b, 0.0f) << t;
        EXPECT_NEAR(a, 10 * std::sin(t / 3.0), 1e-5) << t;
    }
    // Both logos stand at the camera's target, turned about the view axis.
    float cam[16], m[16];
    endeCamera(0.0f, cam);
    endeLogoMatrix(cam, (float)(kPi / 2), m);
    EXPECT_NEAR(m[12], 0, 1e-5);
    EXPECT_NEAR(m[13], 0, 1e-5);
    EXPECT_NEAR(m[14], -14.266f, 1e-4);
    EXPECT_NEAR(m[1], 1, 1e-6);  // x axis turned onto y
    EXPECT_NEAR(m[4], -1, 1e-6);
}

}  // namespace
