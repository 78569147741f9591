// Start-up resources under a real GL context (Xvfb + llvmpipe): everything
// loads from the stage, the programs expose their whole interface, and the
// teardown leaves no GL error behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quillox.h"
#include "vl_x11.h"

namespace {

// Runs the demo's start-up, drawing, rebuild and teardown against a live GL context and reads the
// results back through GL queries. Two free-standing tests open their own scene and compare lists
// of live GL objects taken before and after. The remaining tests share one fixture, whose context
// and loaded resources live for the whole suite, so a binding or error left by one test is seen by
// the next. In both arrangements the order is CreateScene, InitQuillox, the checks, FreeQuillox,
// then RestoreScene.
struct Interface {
    const char *name;
    GLuint *program;
    std::vector<const char *> attributes;
    std::vector<const char *> uniforms;
};

// Loading happens once per suite, not once per test, so tests in this fixture must leave the
// shared globals as they found them.
class Resources : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(CreateScene(640, 480, 0), 0) << "needs an X display with GLX";
        // glGetError hands out one recorded error per call, so the loop drains whatever creating
        // the context left. An error found later then comes from InitQuillox or from a test.
        while (glGetError() != GL_NO_ERROR) {
        }
        InitQuillox(640, 480);
    }
    static void TearDownTestSuite()
    {
        // GL objects can only be deleted while their context is current, so the resources go
        // before the scene.
        FreeQuillox();
        RestoreScene();
    }
};

// Leaves tex bound to GL_TEXTURE_2D. If the query fails, v stays 0, which equals neither GL_LINEAR
// nor GL_CLAMP_TO_EDGE, so the caller's check fails too.
GLint texParam(GLuint tex, GLenum pname)
{
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, tex);
    glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
    return v;
}

// Every GL object alive now, of the kinds start-up makes, as "kind name".
// GL hands out small names, so a scan of the first few thousand sees them all.
std::vector<std::string> liveObjects()
{
    // The glIs calls answer false for a buffer, texture, vertex array, framebuffer or renderbuffer
    // name that was generated but never bound, so such a name is not listed.
    struct Kind {
        const char *kind;
        GLboolean (*is)(GLuint);
    } kinds[] = {
        {"buffer", [](GLuint n) { return glIsBuffer(n); }},
        {"texture", [](GLuint n) { return glIsTexture(n); }},
        {"vertex array", [](GLuint n) { return glIsVertexArray(n); }},
        {"framebuffer", [](GLuint n) { return glIsFramebuffer(n); }},
        {"renderbuffer", [](GLuint n) { return glIsRenderbuffer(n); }},
        {"program", [](GLuint n) { return glIsProgram(n); }},
        {"shader", [](GLuint n) { return glIsShader(n); }},
    };
    // Filled kind by kind with names ascending, so two lists of the same objects compare equal
    // with ==. Programs come before shaders, which the deleting loop in the restore test benefits
    // from.
    std::vector<std::string> live;
    for (const Kind &k : kinds)
        for (GLuint n = 1; n < 4096; n++)
            if (k.is(n))
                live.push_back(std::string(k.kind) + " " + std::to_string(n));
    return live;
}

}  // namespace

// Teardown mirrors loading: nothing InitQuillox made outlives FreeQuillox,
// also when the frame is multisampled and the offscreen target with it.
TEST(ResourceRelease, FreeQuilloxLeavesNoObjectOfStartUpAlive)
{
    ASSERT_EQ(CreateScene(640, 480, 0), 0) << "needs an X display with GLX";
    // The first pass leaves screenframebuffer alone; the second puts a four-sample framebuffer of
    // the window's size in its place.
    for (int samples : {0, 4}) {
        SCOPED_TRACE(samples);
        GLuint frame = 0, colour = 0;
        if (samples) {
            glGenRenderbuffers(1, &colour);
            glBindRenderbuffer(GL_RENDERBUFFER, colour);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, 640, 480);
            glGenFramebuffers(1, &frame);
            glBindFramebuffer(GL_FRAMEBUFFER, frame);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
            screenframebuffer = frame;
        }
        // Taken after the test's own framebuffer and renderbuffer are made and bound, so they
        // stand in both lists and do not count as left over.
        const std::vector<std::string> before = liveObjects();
        InitQuillox(640, 480);
        ASSERT_EQ(quillox_load_error, 0);
        EXPECT_EQ(multicolour != 0, samples > 1);
        // 35 meshes with a vertex array and five buffers each, at the least.
        EXPECT_GT(liveObjects().size(), before.size() + 35 * 6);
        FreeQuillox();
        // Compares kinds and names, not just a count. A shader deleted while still attached to a
        // living program stays in the list, so the programs have to be gone as well.
        EXPECT_EQ(liveObjects(), before);
        EXPECT_EQ(sniff, nullptr);
        // This global outlives the test, so it is put back before the framebuffer it names is
        // deleted; later suites start up again in the same process.
        screenframebuffer = 0;
        if (frame) {
            glDeleteFramebuffers(1, &frame);
            glDeleteRenderbuffers(1, &colour);
        }
    }
    RestoreScene();
}

// A browser's lost context, as near as a desktop comes: every GL object
// deleted behind the demo's back. RebuildQuilloxGL makes them all again from
// memory, with no file to read (the working directory is an empty one), and
// the frames are the very ones drawn before, the colony's and the rat's state
// carried over.
TEST(ResourceRestore, RebuildFromMemoryDrawsTheSameFrames)
{
    ASSERT_EQ(CreateScene(640, 480, 0), 0) << "needs an X display with GLX";
    // Set before loading, because the rebuild further down finds no files and has to work from
    // what was held since then.
    quillox_keep_images = true;
    const std::vector<std::string> before = liveObjects();
    InitQuillox(640, 480);
    ASSERT_EQ(quillox_load_error, 0);
    // Across the acts: the kitchen with its images, the rat, the molecule, the
    // letters with the still, the colony, the logos.
    const double times[] = {3.5, 10.0, 100.0, 130.0, 145.0, 212.0, 230.0, 290.0, 320.0};
    // Plays the nine times in order and returns each picture as raw RGBA. The second call goes
    // back from 320 s to 3.5 s, so the comparison also fails if a picture depends on what was
    // played before it.
    auto frames = [&]() {
        std::vector<std::vector<unsigned char>> out;
        for (double t : times) {
            PlayQuillox(t);
            std::vector<unsigned char> px(640 * 480 * 4);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // A row is 640 * 4 = 2560 bytes, a multiple of every alignment GL allows, so no
            // padding arises at this width; alignment 1 keeps the buffer size right for other
            // widths too.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            out.push_back(std::move(px));
        }
        return out;
    };
    const auto first = frames();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // The loss: everything made since the start gone (a program in use would
    // only be marked for deletion).
    glUseProgram(0);
    // The list is a snapshot, so deleting while looping is fine. Programs are deleted before
    // shaders, so no program still holds a shader when its turn comes.
    for (const std::string &o : liveObjects()) {
        if (std::find(before.begin(), before.end(), o) != before.end())
            continue;
        // The number follows the last space: "vertex array 12" gives "12", where searching for the
        // first space would give "array 12".
        const GLuint n = (GLuint)std::stoul(o.substr(o.rfind(' ') + 1));
        if (o.rfind("buffer ", 0) == 0)
            glDeleteBuffers(1, &n);
        else if (o.rfind("texture ", 0) == 0)
            glDeleteTextures(1, &n);
        else if (o.rfind("vertex array ", 0) == 0)
            glDeleteVertexArrays(1, &n);
        else if (o.rfind("framebuffer ", 0) == 0)
            glDeleteFramebuffers(1, &n);
        else if (o.rfind("renderbuffer ", 0) == 0)
            glDeleteRenderbuffers(1, &n);
        else if (o.rfind("program ", 0) == 0)
            glDeleteProgram(n);
        else if (o.rfind("shader ", 0) == 0)
            glDeleteShader(n);
    }
    // Anything that survived could be reused by the rebuild and hide that it was not made again.
    ASSERT_EQ(liveObjects(), before);

    // mkdtemp writes the final name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char empty[] = "/tmp/vl-restore-XXXXXX";
    ASSERT_NE(mkdtemp(empty), nullptr);
    // With a null buffer getcwd allocates the string itself, hence the free below.
    char *home = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(empty), 0);
    // The result is kept and asserted only after the old directory is back. A fatal assertion here
    // would leave the test at once, with the process still in the empty directory and later tests
    // unable to find their files.
    const int rebuilt = RebuildQuilloxGL(640, 480);
    EXPECT_EQ(chdir(home), 0);
    free(home);
    rmdir(empty);
    ASSERT_EQ(rebuilt, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    const auto second = frames();
    // Byte for byte, with no tolerance. Comparing inside EXPECT_TRUE keeps pixel data out of the
    // message, which names the time instead.
    for (size_t i = 0; i < first.size(); i++)
        EXPECT_TRUE(first[i] == second[i]) << "the frame at " << times[i] << " s differs after the rebuild";
    // A program still in use would only be marked by FreeQuillox's deletion and would show up in
    // the list below.
    glUseProgram(0);
    FreeQuillox();
    EXPECT_EQ(liveObjects(), before);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    quillox_keep_images = false;
    RestoreScene();
}

TEST_F(Resources, LoadsEverythingWithoutAGLError)
{
    EXPECT_EQ(quillox_load_error, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    for (Mesh3D *m : {kitchen, walls, rat, dnasegment, tube, phage, ecoli, logo1, logo2})
        ASSERT_NE(m, nullptr);
    for (Mesh3D *m : letters)
        ASSERT_NE(m, nullptr);
    EXPECT_GT(dna.atomnum, 0u);
    // The vertex count must be an exact multiple of the atoms: 2 atoms would need 546.
    EXPECT_EQ(dna.vcount, 273u * dna.atomnum);
    EXPECT_GT(bone->vertnum, 0u);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    // The check above covers whichever framebuffer was bound on entry; this one covers the
    // offscreen target, and 0 is bound again for the tests that follow.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(Resources, ProjectionFollowsTheWindow)
{
    EXPECT_NEAR(perspectivematrix[0], 2.378696, 1e-5);
    EXPECT_NEAR(perspectivematrix[5], 3.171595, 1e-5);
    EXPECT_NEAR(perspectivematrix[10], -1.000133, 1e-6);
    EXPECT_EQ(perspectivematrix[11], -1.0f);
    EXPECT_EQ(perspectivematrix[15], 0.0f);
}

TEST_F(Resources, ThreeProgramsShareOneVertexShader)
{
    // Checked first, since three zeros would also pass as equal.
    ASSERT_NE(square_src[0], 0u);
    EXPECT_EQ(twist_src[0], square_src[0]);
    EXPECT_EQ(cell_src[0], square_src[0]);
    for (GLuint prg : {square_shader, twist_shader, cell_shader}) {
        // Room for four, so a third attached shader would show in n. GL promises no order, so the
        // shared one may be in either slot.
        GLuint attached[4] = {};
        GLsizei n = 0;
        glGetAttachedShaders(prg, 4, &n, attached);
        ASSERT_EQ(n, 2);
        EXPECT_TRUE(attached[0] == square_src[0] || attached[1] == square_src[0]);
    }
}

TEST_F(Resources, ImagesAreLinearAndClampedToEdge)
{
    for (GLuint tex : {kitchentex, walltex, rattex, still, simplemessage, checkmessage}) {
        // Name 0 is GL's default texture, which could be queried without an error.
        ASSERT_NE(tex, 0u);
        // A new texture starts with a mipmapped minifying filter and repeating wrap, so these
        // values hold only if loading set them.
        EXPECT_EQ(texParam(tex, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(texParam(tex, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(texParam(tex, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(texParam(tex, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    }
    EXPECT_EQ(texParam(depthbuffer, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texParam(rendertexture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
}

TEST_F(Resources, EveryProgramUsesItsWholeInterface)
{
    const Interface programs[] = {
        {"kitchen", &kitchen_shader, {"vertex", "normal", "uvcord"}, {"mvpmatrix", "cammatrix", "image", "mode"}},
        {"rat",
         &rat_shader,
         {"vertex", "normal", "uvcord", "sniff"},
         {"pmatrix", "modelmatrix", "time", "image", "mode"}},
        {"dnatwist", &dnatwist_shader, {"vertex", "normal"}, {"perspective", "modelmatrix"}},
        {"letter", &letter_shader, {"vertex", "normal", "tcoord"}, {"perspective", "cammatrix"}},
        {"square", &square_shader, {"vertex"}, {"still", "geometry"}},
        {"twist", &twist_shader, {"vertex"}, {"still", "geometry"}},
        {"dof", &dof_shader, {"vertex"}, {"depth", "geometry"}},
        {"cell", &cell_shader, {"vertex"}, {"celldata", "bornedcellnum"}},
    };
    for (const Interface &p : programs) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(*p.program, 0u);
        // GL gives -1 for a name the linker dropped as unused, so declaring it in the shader is
        // not enough. Location 0 is valid, hence the test for at least 0.
        for (const char *a : p.attributes)
            EXPECT_GE(glGetAttribLocation(*p.program, a), 0) << "attribute " << a;
        for (const char *u : p.uniforms)
            EXPECT_GE(glGetUniformLocation(*p.program, u), 0) << "uniform " << u;
    }
}

TEST_F(Resources, EverySceneDrawsWithoutAGLErrorAndLeavesTheScreenBound)
{
    struct Shot {
        const char *name;
        void (*scene)(double);
        double time;
    };
    // Each time goes straight to its scene function, without PlayQuillox choosing the scene.
    const Shot shots[] = {
        {"kitchen_stage1", kitchen_stage1, 3.4},
        {"kitchen_stage2", kitchen_stage2, 3.4},
        {"kitchen_ratview", kitchen_ratview, 6.6},
        {"kitchen_lampblink", kitchen_lampblink, 0.61},
        {"kitchen_lampblink2", kitchen_lampblink2, 0.4},
        {"kitchen_fisheye", kitchen_fisheye, 3.4},
        {"kitchen_in_green1", kitchen_in_green1, 3.4},
        {"kitchen_in_green2", kitchen_in_green2, 4.9},
        {"go_to_microscope", go_to_microscope, 1.7},
        {"came_from_microscope", came_from_microscope, 1.7},
        {"flying_phage_0", flying_phage_0, 0.2},
        {"flying_phage_1", flying_phage_1, 1.5},
        {"flying_phage_2", flying_phage_2, 1.7},
        {"lots_of_phage", lots_of_phage, 4.9},
        {"lissajou_phage", lissajou_phage, 3.5},
        {"torusknot_phage", torusknot_phage, 6.9},
        {"phagefield", phagefield, 6.8},
        {"dnatwist", dnatwist, 130.5},
        {"realdna", realdna, 144.0},
        {"overthedna", overthedna, 27.5},
        {"credits", credits, 212.8},
        {"celldivide", celldivide, 27.5},
        {"greetings", greetings, 20.6},
    };
    for (const Shot &s : shots) {
        SCOPED_TRACE(s.name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        s.scene(s.time);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        // Starts at -1 so that a query that writes nothing cannot pass for framebuffer 0.
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
    }
    // Called apart from the table; only the GL error is checked after it, not the binding.
    ende(320.0f);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
