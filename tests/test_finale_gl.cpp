// Act four drawn for real, on the resources the demo's start-up builds: the
// shader files link with the names the scenes set, each scene leaves the
// default framebuffer bound, the frames show something where the layout says,
// the greetings' blurred halos are smooth and steady from frame to frame,
// the credits' letter edges blend into the picture when multisampled,
// the colony scene hands the shader the cell count of the simulation and the
// shader draws a nucleus at every cell and nowhere else. Runs under
// scripts/harness.sh, in the stage (shaders/ and data/ of every act there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "celldivide.h"
#include "matrix.h"
#include "quillox.h"
#include "quillox_finale.h"
#include "shader.h"
#include "vl_x11.h"

namespace {

constexpr int kW = 320, kH = 240;

struct Pixels {
    std::vector<unsigned char> rgba = std::vector<unsigned char>(kW * kH * 4);
    const unsigned char *at(int x, int y) const { return &rgba[(y * kW + x) * 4]; }
};

Pixels readScreen()
{
    Pixels p;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    return p;
}

// Pixels in a box that differ from a reference colour by more than a little.
int differing(const Pixels &p, int x0, int y0, int x1, int y1, const unsigned char ref[3])
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const unsigned char *c = p.at(x, y);
            if (std::abs(c[0] - ref[0]) + std::abs(c[1] - ref[1]) + std::abs(c[2] - ref[2]) > 24)
                n++;
        }
    return n;
}

GLint boundFramebuffer()
{
    GLint fb = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    return fb;
}

class FinaleGL : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under scripts/harness.sh";
        ASSERT_EQ(CreateScene(kW, kH, 0), 0) << (vl_scene_error ? vl_scene_error : "");
        InitQuillox(kW, kH);
        ASSERT_EQ(quillox_load_error, 0) << "an asset is missing from the stage";
    }
    static void TearDownTestSuite()
    {
        freeFinaleTargets();
        FreeQuillox();
        RestoreScene();
    }

    void SetUp() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kW, kH);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

TEST_F(FinaleGL, ProgramsLinkWithTheNamesTheScenesSet)
{
    struct Case {
        const char *program;
        GLuint *handle;
        const char *uniforms[2];
        const char *attributes[3];
    };
    const Case cases[] = {
        {"letter", &letter_shader, {"perspective", "cammatrix"}, {"vertex", "normal", "tcoord"}},
        {"square", &square_shader, {"still", "geometry"}, {"vertex", nullptr, nullptr}},
        {"dof", &dof_shader, {"depth", "geometry"}, {"vertex", nullptr, nullptr}},
        {"cell", &cell_shader, {"celldata", "bornedcellnum"}, {"vertex", nullptr, nullptr}},
    };
    for (const Case &c : cases) {
        ASSERT_NE(*c.handle, 0u) << c.program;
        for (const char *u : c.uniforms)
            EXPECT_GE(glGetUniformLocation(*c.handle, u), 0) << c.program << " " << u;
        for (const char *a : c.attributes) {
            if (a) {
                EXPECT_GE(glGetAttribLocation(*c.handle, a), 0) << c.program << " " << a;
            }
        }
    }
    // The colony program shares the square's vertex shader object.
    EXPECT_EQ(cell_src[0], square_src[0]);
}

// A 2x2 picture of one colour, to stand in for the credits' still.
GLuint flatPicture(unsigned char r, unsigned char g, unsigned char b)
{
    const unsigned char texel[4] = {r, g, b, 255};
    unsigned char rgba[4 * 4];
    for (int i = 0; i < 4; i++)
        std::copy(texel, texel + 4, rgba + 4 * i);
    GLuint flat = 0;
    glGenTextures(1, &flat);
    glBindTexture(GL_TEXTURE_2D, flat);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return flat;
}

TEST_F(FinaleGL, CreditsShowTheNamesOverThePicture)
{
    // A flat blue picture for this frame, so the letters stand out from it.
    GLuint picture = still, flat = flatPicture(0, 0, 255);
    still = flat;
    // At t = 2π·33 "morvek" stands nearest, across the middle of the frame.
    credits(2 * M_PI * 33);
    still = picture;
    glDeleteTextures(1, &flat);
    EXPECT_EQ(boundFramebuffer(), 0);
    Pixels p = readScreen();
    const unsigned char blue[3] = {0, 0, 255};
    EXPECT_GT(differing(p, 0, kH / 2 - 20, kW, kH / 2 + 20, blue), kW * 40 / 10) << "no letters in the middle band";
    // Far above the ring the picture shows through untouched.
    EXPECT_EQ(differing(p, 0, kH - 8, kW, kH, blue), 0);
}

TEST_F(FinaleGL, GreetingsDrawLettersOverTheBackdrop)
{
    const double times[] = {2.0, 20.0, 39.0};
    for (double t : times) {
        SetUp();
        greetings(t);
        EXPECT_EQ(boundFramebuffer(), 0) << t;
        Pixels p = readScreen();
        const unsigned char *corner = p.at(0, 0);
        const unsigned char ref[3] = {corner[0], corner[1], corner[2]};
        // Chrome letters stand out from the dark backdrop somewhere in view.
        EXPECT_GT(differing(p, 0, 0, kW, kH, ref), 200) << t;
    }
}

// Luma of the screen as floats, for the frame measures below.
std::vector<float> luma(const Pixels &p)
{
    std::vector<float> l(kW * kH);
    for (int i = 0; i < kW * kH; i++)
        l[i] = (0.299f * p.rgba[i * 4] + 0.587f * p.rgba[i * 4 + 1] + 0.114f * p.rgba[i * 4 + 2]) / 255.0f;
    return l;
}

// The darkest and lightest luma of the 3x3 pixels around (x, y).
void neighbourRange(const std::vector<float> &l, int x, int y, float *lo, float *hi)
{
    *lo = 1.0f;
    *hi = 0.0f;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            *lo = std::min(*lo, l[(y + dy) * kW + x + dx]);
            *hi = std::max(*hi, l[(y + dy) * kW + x + dx]);
        }
}

// Where the letters stand in the offscreen target (alpha is above 0 there, 0 where empty).
std::vector<bool> letterCoverage()
{
    std::vector<unsigned char> rgba(kW * kH * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::vector<bool> covered(kW * kH);
    for (int i = 0; i < kW * kH; i++)
        covered[i] = rgba[i * 4 + 3] > 0;
    return covered;
}

// The empty pixels around the letters as far as the widest blur reaches,
// leaving out those next to a letter (the Laplacian there sees its edge).
std::vector<bool> haloAround(const std::vector<bool> &covered, int reach)
{
    std::vector<bool> halo(kW * kH);
    for (int y = 1; y < kH - 1; y++)
        for (int x = 1; x < kW - 1; x++) {
            int nearest = reach + 1;
            for (int dy = -reach; dy <= reach; dy++)
                for (int dx = -reach; dx <= reach; dx++) {
                    int u = x + dx, v = y + dy;
                    if (u >= 0 && u < kW && v >= 0 && v < kH && covered[v * kW + u])
                        nearest = std::min(nearest, std::max(std::abs(dx), std::abs(dy)));
                }
            halo[y * kW + x] = nearest >= 2 && nearest <= reach;
        }
    return halo;
}

// Mean square of the 4-neighbour Laplacian over the masked pixels: grain
// and speckle put their energy there, a smooth blur hardly any.
double highFrequency(const std::vector<float> &l, const std::vector<bool> &mask, int *count)
{
    double sum = 0;
    int n = 0;
    for (int y = 1; y < kH - 1; y++)
        for (int x = 1; x < kW - 1; x++) {
            int i = y * kW + x;
            if (!mask[i])
                continue;
            double lap = 4.0 * l[i] - l[i - 1] - l[i + 1] - l[i - kW] - l[i + kW];
            sum += lap * lap;
            n++;
        }
    *count = n;
    return n ? sum / n : 0.0;
}

// The blurred halos of the greetings are smooth: little high-frequency
// energy around the letters, and from one frame to the next (the eye does
// not move) the halos change only as smoothly as the letters move.
TEST_F(FinaleGL, GreetingsHalosAreSmoothAndStable)
{
    const int reach = (int)std::ceil(kH * 0.022);  // the widest blur, in pixels
    // Local times with letters near the eye, well out of focus, and others at the focus.
    for (double t : {15.5, 20.627, 27.0}) {
        SetUp();
        greetings(t);
        std::vector<bool> covered = letterCoverage();
        std::vector<float> first = luma(readScreen());
        SetUp();
        greetings(t + 1.0 / 60.0);
        std::vector<bool> moved = letterCoverage();
        std::vector<float> second = luma(readScreen());

        std::vector<bool> halo = haloAround(covered, reach), halo2 = haloAround(moved, reach);
        for (int i = 0; i < kW * kH; i++)
            halo[i] = halo[i] && halo2[i];
        int n = 0;
        double still = highFrequency(first, halo, &n);
        ASSERT_GT(n, 200) << "no halo to measure at " << t;
        // A halo gathered smoothly measures near 1e-3 here; the speckle of
        // sparse taps turned per pixel measured 0.07 to 0.14.
        EXPECT_LT(still, 0.01) << "grain around the letters at " << t;

        std::vector<float> change(kW * kH);
        for (int i = 0; i < kW * kH; i++)
            change[i] = second[i] - first[i];
        // Moving smooth halos change smoothly (near 1e-3); speckle that stays
        // put on the screen while the letters move measured 0.13 to 0.24.
        EXPECT_LT(highFrequency(change, halo, &n), 0.01) << "the halos flicker between frames at " << t;
    }
}

// A 4-sample offscreen target of the test's size, as the demo makes where
// the window is multisampled; `use` makes the scenes draw into it.
struct MultisampledTarget {
    GLuint fb = 0, colour = 0, depth = 0, plain = framebuffer;

    MultisampledTarget()
    {
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, kW, kH);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT24, kW, kH);
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    ~MultisampledTarget()
    {
        framebuffer = plain;
        glDeleteFramebuffers(1, &fb);
        glDeleteRenderbuffers(1, &colour);
        glDeleteRenderbuffers(1, &depth);
    }
    bool complete()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    void use(bool multisampled) { framebuffer = multisampled ? fb : plain; }
};

bool multisampling()
{
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    return maxSamples >= 4;
}

// With a multisampled offscreen target (what the window gets where the
// driver offers samples) the scenes resolve it before compositing: the frame
// matches the one drawn through the plain target, up to the smoother edges.
// (Distances averaged along the edges once put patches of wrong focus inside
// the greetings' letters: 7 to 49 such pixels at these instants, now 0.)
TEST_F(FinaleGL, ScenesResolveAMultisampledTarget)
{
    if (!multisampling())
        GTEST_SKIP() << "no multisampling here";
    MultisampledTarget ms;
    ASSERT_TRUE(ms.complete());

    struct Scene {
        const char *name;
        void (*draw)(double);
        double t;
    };
    const Scene scenes[] = {{"credits", credits, 2 * M_PI * 33 + 0.6},
                            {"greetings", greetings, 20.627},
                            {"greetings", greetings, 5.0},
                            {"greetings", greetings, 35.0}};
    for (const Scene &sc : scenes) {
        SetUp();
        sc.draw(sc.t);
        std::vector<float> single = luma(readScreen());
        // Empty the plain target, so what the frame shows next came through the resolve.
        glBindFramebuffer(GL_FRAMEBUFFER, ms.plain);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ms.use(true);
        SetUp();
        sc.draw(sc.t);
        ms.use(false);
        EXPECT_EQ(boundFramebuffer(), 0) << sc.name;
        std::vector<float> multi = luma(readScreen());
        double diff = 0, contrast = 0;
        for (int i = 0; i < kW * kH; i++) {
            diff += std::fabs(multi[i] - single[i]);
            contrast += std::fabs(single[i] - single[0]);
        }
        // Only edges differ, a little; a target left unresolved would show nothing of the letters.
        EXPECT_LT(diff / (kW * kH), 0.01) << sc.name;
        EXPECT_GT(contrast / (kW * kH), 0.02) << sc.name;
        // Nor does anything change away from the edges: where the plain frame
        // is smooth around a pixel, the smooth frame shows the same there.
        int moved = 0;
        for (int y = 1; y < kH - 1; y++)
            for (int x = 1; x < kW - 1; x++) {
                float lo, hi;
                neighbourRange(single, x, y, &lo, &hi);
                moved += hi - lo < 0.05f && std::fabs(multi[y * kW + x] - single[y * kW + x]) > 0.1f;
            }
        EXPECT_LT(moved, 4) << sc.name << " at " << sc.t;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// With samples the credits' letter edges blend into the picture: an edge
// pixel lies between the letter and the picture around it, never darker
// than both. Resolving samples that carry anything but coverage in alpha,
// or a colour not weighted by it, leaves a dark outline around every letter.
TEST_F(FinaleGL, CreditsLetterEdgesHaveNoDarkFringeWithSamples)
{
    if (!multisampling())
        GTEST_SKIP() << "no multisampling here";
    MultisampledTarget ms;
    ASSERT_TRUE(ms.complete());
    // A light flat picture, so a fringe stands out against it.
    GLuint picture = still, flat = flatPicture(170, 170, 170);
    still = flat;
    // Each name nearest in turn, and one instant with two of them crossing.
    const double n = 2 * M_PI * 33;
    for (double t : {n - kCreditPhases[0], n - kCreditPhases[1], n - kCreditPhases[2], 210.0}) {
        SetUp();
        credits(t);
        std::vector<float> plain = luma(readScreen());
        ms.use(true);
        SetUp();
        credits(t);
        ms.use(false);
        std::vector<float> smooth = luma(readScreen());
        // A pixel of the smooth frame darker than all nine plain pixels around
        // it is darker than both the letter and the picture it sits between.
        // Counted where the plain frame varies (edges and the chrome's own
        // shading); a few come from dark bevels thinner than a pixel, which
        // only the samples catch. A fringe puts one on most edge pixels.
        int darker = 0, varied = 0;
        for (int y = 1; y < kH - 1; y++)
            for (int x = 1; x < kW - 1; x++) {
                float lo, hi;
                neighbourRange(plain, x, y, &lo, &hi);
                varied += hi - lo > 0.1f;
                darker += smooth[y * kW + x] < lo - 0.06f;
            }
        ASSERT_GT(varied, 500) << "no letters to look at at " << t;
        // Measured: about 1 % here, 7 to 9 % with the fringe.
        EXPECT_LT(darker, varied * 3 / 100) << "of " << varied << " pixels at " << t;
    }
    still = picture;
    glDeleteTextures(1, &flat);
}

TEST_F(FinaleGL, ColonyGetsTheCellCountOfTheSimulation)
{
    struct Step {
        double t;
        int atleast, atmost;
    };
    // The colony's clock is its own: one run, times only going forward.
    const Step steps[] = {{0.0, 1, 1}, {0.5, 1, 1}, {1.01, 2, 80}, {8.0, 2, 80}, {55.0, 2, 80}};
    int previous = 0;
    for (const Step &s : steps) {
        SetUp();
        celldivide(s.t);
        EXPECT_EQ(boundFramebuffer(), 0);
        GLint n = -1;
        glGetUniformiv(cell_shader, glGetUniformLocation(cell_shader, "bornedcellnum"), &n);
        EXPECT_GE(n, s.atleast) << s.t;
        EXPECT_LE(n, s.atmost) << s.t;
        EXPECT_EQ(n, (GLint)cells.bornedcells) << s.t;
        EXPECT_GE(n, previous) << s.t;
        previous = n;
        if (s.t == 0.0) {
            // The first cell sits in the middle: its nucleus differs from the dish at the corner.
            Pixels p = readScreen();
            const unsigned char *c = p.at(2, 2);
            const unsigned char dish[3] = {c[0], c[1], c[2]};
            EXPECT_GT(differing(p, kW / 2 - 4, kH / 2 - 4, kW / 2 + 4, kH / 2 + 4, dish), 40);
        }
    }
}

// Every cell the texture holds shows its nucleus on screen, and no nucleus
// shows where there is no cell: the positions survive the trip through the
// vertex stage (sorted, packed five to a slot, the last five in spare bytes).
TEST_F(FinaleGL, ColonyDrawsANucleusAtEveryCellAndNowhereElse)
{
    // One long frame fills the colony, so every slot and spare byte is used.
    celldivide(60.0);
    ASSERT_EQ(cells.bornedcells, 80u);
    unsigned char bytes[320];
    glBindTexture(GL_TEXTURE_2D, celltexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, bytes);
    Pixels p = readScreen();

    // Where the shader puts a dish point: the whole width, centred, at the
    // window's aspect; the dish wraps around.
    struct Spot {
        double x, y;
    };
    std::vector<Spot> centres;
    for (int i = 0; i < 80; i++) {
        double x = (bytes[i] * 255.0 + bytes[80 + i]) / 65535.0;
        double y = (bytes[160 + i] * 255.0 + bytes[240 + i]) / 65535.0;
        centres.push_back({x - std::floor(x), y - std::floor(y)});
    }
    const double aspect = (double)kW / kH;
    auto toPixel = [&](double x, double y) { return Spot{x * kW, (0.5 + (y - 0.5) * aspect) * kH}; };
    auto bluish = [](const unsigned char *c) { return c[2] > c[1]; };  // the dish and cytoplasm are green

    const double radius = 0.11 * std::pow(80.0, -0.3) * kW;  // in pixels
    int seen = 0;
    for (const Spot &c : centres) {
        Spot s = toPixel(c.x, c.y);
        int px = (int)s.x, py = (int)s.y;
        if (py < 0 || py >= kH)
            continue;
        seen++;
        EXPECT_TRUE(bluish(p.at(px, py))) << "no nucleus at " << px << "," << py;
    }
    EXPECT_GT(seen, 20) << "the colony should mostly be in view";

    int clear = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            double nearest = 1e9;
            for (const Spot &c : centres) {
                Spot s = toPixel(c.x, c.y);
                double dx = std::remainder(x + 0.5 - s.x, (double)kW);
                double dy = std::remainder(y + 0.5 - s.y, aspect * kH);
                nearest = std::min(nearest, std::hypot(dx, dy));
            }
            if (nearest > 0.6 * radius) {
                clear++;
                EXPECT_FALSE(bluish(p.at(x, y))) << "a nucleus without a cell at " << x << "," << y;
                if (bluish(p.at(x, y)))
                    return;
            }
        }
    EXPECT_GT(clear, kW * kH / 2);
}

// The field path (each cell splatted into a float target, then coloured)
// draws the picture the one-pass walk draws, on the same colony: a full one
// and a fresh few, whose larger cells reach across the dish's wrapped edges.
TEST_F(FinaleGL, ColonyFieldPathDrawsWhatTheWalkDraws)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_TRUE(PrepareColonyField(kW, kH));
    for (double t : {60.0, 2.5}) {
        restartCells();
        quillox_colony_splat = false;
        SetUp();
        celldivide(t);
        const Pixels walk = readScreen();
        quillox_colony_splat = true;
        SetUp();
        celldivide(t);  // the same instant: the colony does not step
        quillox_colony_splat = false;
        EXPECT_EQ(boundFramebuffer(), 0);
        // The field path drew (its colouring program is the last one used), not the walk.
        GLint last = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &last);
        ASSERT_NE(last, 0) << t;
        ASSERT_NE((GLuint)last, cell_shader) << t;
        const Pixels field = readScreen();
        double se = 0;
        int worst = 0;
        for (size_t i = 0; i < walk.rgba.size(); i++) {
            if (i % 4 == 3)
                continue;
            const int d = std::abs(walk.rgba[i] - field.rgba[i]);
            se += d * d;
            worst = std::max(worst, d);
        }
        const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(se / (kW * kH * 3), 1e-9));
        // Measured on llvmpipe: 78 and 88 dB, no channel off by more than 1
        // (the sums taken in another order).
        EXPECT_GT(psnr, 50.0) << t;
        EXPECT_LE(worst, 4) << t;
    }
}

TEST_F(FinaleGL, LogosFillTheMiddleOfTheView)
{
    for (float t : {315.915f, 318.0f, 330.0f}) {
        SetUp();
        ende(t);
        EXPECT_EQ(boundFramebuffer(), 0);
        Pixels p = readScreen();
        const unsigned char black[3] = {0, 0, 0};
        EXPECT_GT(differing(p, kW / 4, kH / 4, kW * 3 / 4, kH * 3 / 4, black), 500) << t;
        // The view's corners stay clear of the logos.
        EXPECT_EQ(differing(p, 0, 0, 10, 10, black), 0) << t;
    }
}

}  // namespace
