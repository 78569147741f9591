// Act four drawn for real: the shader files link with the names the scenes
// set, each scene leaves the default framebuffer bound, the frames show
// something where the layout says, and the colony scene hands the shader the
// cell count of the simulation. Runs under scripts/harness.sh, in the build
// directory (shaders/ and data/ staged there).
#include <gtest/gtest.h>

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

GLuint link(const char *vs, const char *fs, GLuint pair[2])
{
    pair[0] = loadShader(GL_VERTEX_SHADER, vs);
    pair[1] = loadShader(GL_FRAGMENT_SHADER, fs);
    return createProgram(2, pair);
}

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
        glClearColor(0, 0, 0, 0);
        glEnable(GL_DEPTH_TEST);
        perspectiveMatrix(perspectivematrix, 35, (float)kW / (float)kH, 0.1f, 1500);

        static const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
        glGenVertexArrays(1, &square);
        glBindVertexArray(square);
        glGenBuffers(1, &squarevbo);
        glBindBuffer(GL_ARRAY_BUFFER, squarevbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glBindVertexArray(0);

        initCells();

        letter_shader = link("shaders/letter.vs", "shaders/letter.fs", letter_src);
        square_shader = link("shaders/square.vs", "shaders/square.fs", square_src);
        dof_shader = link("shaders/dof.vs", "shaders/dof.fs", dof_src);
        cell_src[0] = square_src[0];
        cell_src[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/cell.fs");
        cell_shader = createProgram(2, cell_src);
        dnatwist_shader = link("shaders/dnatwist.vs", "shaders/dnatwist.fs", dnatwist_src);

        char name[] = "data/?.obj";
        for (int i = 0; i < 26; i++) {
            name[5] = (char)('a' + i);
            letters[i] = loadOBJ(name);
            ASSERT_NE(letters[i], nullptr) << name;
            glBindVertexArray(letters[i]->vao);
            bindVarToBuff(letter_shader, "vertex", letters[i]->vbo[0], 3);
            bindVarToBuff(letter_shader, "normal", letters[i]->vbo[1], 3);
            bindVarToBuff(letter_shader, "tcoord", letters[i]->vbo[3], 2);
        }
        logo1 = loadOBJ("data/logo1.obj");
        logo2 = loadOBJ("data/logo2.obj");
        ASSERT_NE(logo1, nullptr);
        ASSERT_NE(logo2, nullptr);
        for (Mesh3D *m : {logo1, logo2}) {
            glBindVertexArray(m->vao);
            bindVarToBuff(dnatwist_shader, "vertex", m->vbo[0], 3);
            bindVarToBuff(dnatwist_shader, "normal", m->vbo[1], 3);
        }
        glBindVertexArray(square);
        for (GLuint p : {square_shader, dof_shader, cell_shader})
            bindVarToBuff(p, "vertex", squarevbo, 2);
        glBindVertexArray(0);

        // The offscreen target, as the resources make it.
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenTextures(1, &depthbuffer);
        glBindTexture(GL_TEXTURE_2D, depthbuffer);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kW, kH, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthbuffer, 0);
        glGenTextures(1, &rendertexture);
        glBindTexture(GL_TEXTURE_2D, rendertexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rendertexture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);

        // A flat blue stand-in for the credits picture, so letters stand out.
        static const unsigned char blue[4 * 4] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
        glGenTextures(1, &still);
        glBindTexture(GL_TEXTURE_2D, still);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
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
        const char *attributes[2];
    };
    const Case cases[] = {
        {"letter", &letter_shader, {"perspective", "cammatrix"}, {"vertex", "normal"}},
        {"square", &square_shader, {"still", "geometry"}, {"vertex", nullptr}},
        {"dof", &dof_shader, {"depth", "geometry"}, {"vertex", nullptr}},
        {"cell", &cell_shader, {"celldata", "bornedcellnum"}, {"vertex", nullptr}},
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

TEST_F(FinaleGL, CreditsShowTheNamesOverThePicture)
{
    // At t = 2π·33 "morvek" stands nearest, across the middle of the frame.
    credits(2 * M_PI * 33);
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
