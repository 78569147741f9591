// The GL halves of the kit in a forward-compatible 3.2 context: programs,
// mesh and molecule buffers, texture uploads, the colony texture. Every test
// ends with no GL error pending.
#include "celldivide.h"
#include "kit_files.h"
#include "kit_gl_fixture.h"
#include "matrix.h"
#include "mesh3d.h"
#include "pdb.h"
#include "shader.h"
#include "texture.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The #version directive is the first line and ends in a newline, so fileText can cut it off while
// createShader takes the string whole. Writing normal to n, which kFrag reads, keeps both vertex
// inputs in use by the linked program.
const char *kVert =
    "#version 150\nin vec3 vertex;\nin vec3 normal;\nout vec3 n;\n"
    "void main() { n = normal; gl_Position = vec4(vertex, 1.0); }";
// There is no newline after the closing brace. The tests rely on that for a file without a
// trailing newline, and to insert a statement just before the brace.
const char *kFrag = "#version 150\nin vec3 n;\nout vec4 color;\nvoid main() { color = vec4(n, 1.0); }";
// No main function: compiles, does not link.
const char *kFragMismatch = "#version 150\nout vec4 color;\nvoid helper() { color = vec4(1.0); }\n";

// A shader file holds what follows the #version line: loadShader puts it back.
const char *fileText(const char *shader)
{
    // The result points into the caller's string, so nothing is copied or freed. The text must
    // hold a newline, since strchr would otherwise return null.
    return strchr(shader, '\n') + 1;
}

class KitShader : public KitGL {};

// Shader and program objects alive now; GL hands out small names, from one
// space for both kinds.
std::vector<GLuint> liveShaderObjects()
{
    // Asking glIsShader or glIsProgram about an unused name gives false and raises no error, so
    // probing leaves glGetError clear. Names come out in ascending order, so two snapshots compare
    // directly with ==. Names from 4096 up are not looked at.
    std::vector<GLuint> live;
    for (GLuint n = 1; n < 4096; n++)
        if (glIsShader(n) || glIsProgram(n))
            live.push_back(n);
    return live;
}

TEST_F(KitShader, LoadsFilesWithAndWithoutTrailingNewline)
{
    // The two files cover both endings: this one stops at the brace, the next has a newline added.
    std::string vs = writeTempFile("v.glsl", fileText(kVert));  // no newline at the end
    std::string fs = writeTempFile("f.glsl", std::string(fileText(kFrag)) + "\n");
    // Standard output is captured over both loads and the link, because a successful build must
    // print nothing at all.
    testing::internal::CaptureStdout();
    GLuint s[2] = {loadShader(GL_VERTEX_SHADER, vs.c_str()), loadShader(GL_FRAGMENT_SHADER, fs.c_str())};
    GLuint prg = createProgram(2, s);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(s[0], 0u);
    EXPECT_NE(s[1], 0u);
    EXPECT_NE(prg, 0u);
    EXPECT_EQ(out, "");
    // GL keeps a deleted shader alive while a program still holds it, so the shader's name is gone
    // below only if the program has let go of it too.
    deleteProgram(prg, 2, s);
    EXPECT_FALSE(glIsProgram(prg));
    EXPECT_FALSE(glIsShader(s[0]));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(KitShader, MissingOrEmptyFileAndCompileError)
{
    struct Case {
        std::string path;
    } cases[] = {{"/nonexistent/x.glsl"},
                 {writeTempFile("empty.glsl", "")},
                 {writeTempFile("broken.glsl", "void main() { this is not glsl; }\n")}};
    // Taken before the loop, so an object left behind by any of the three failures shows up as an
    // extra name at the end.
    const std::vector<GLuint> before = liveShaderObjects();
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        GLuint s = loadShader(GL_FRAGMENT_SHADER, c.path.c_str());
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(s, 0u);
        // This must be an ASSERT: with shorter output, size() - 21 would wrap around and substr
        // would throw.
        ASSERT_GE(out.size(), strlen("No shader for dinner\n"));
        // The message is 21 characters with its newline. Just the tail is compared, because a
        // reason or a compiler log may be printed before it.
        EXPECT_EQ(out.substr(out.size() - 21), "No shader for dinner\n") << out;
    }
    // The shader that failed to compile is deleted, not left behind.
    EXPECT_EQ(liveShaderObjects(), before);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The compiler's log names the line of the file, not of the text compiled,
// which has the version put before it.
TEST_F(KitShader, CompileErrorsNameTheFilesOwnLines)
{
    struct Case {
        const char *text;
        const char *line;
    } cases[] = {
        {"out vec4 color;\nvoid main() { color = vec4(1.0); }\n", nullptr},
        {"this is not glsl;\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n", "0:1"},
        {"out vec4 color;\n\nvoid main() {\n    color = vec4(1.0) + undeclared;\n}\n", "0:4"},
        // A UTF-8 byte-order mark before the text is dropped; the lines stay the file's.
        {"\xEF\xBB\xBFout vec4 color;\nvoid main() { color = vec4(1.0); }\n", nullptr},
        {"\xEF\xBB\xBFout vec4 color;\n\nvoid main() {\n    color = vec4(1.0) + undeclared;\n}\n", "0:4"},
    };
    for (const Case &c : cases) {
        std::string path = writeTempFile("lines.fs", c.text);
        testing::internal::CaptureStdout();
        GLuint s = loadShader(GL_FRAGMENT_SHADER, path.c_str());
        std::string out = testing::internal::GetCapturedStdout();
        // These texts must compile, so the shader is deleted here and the log is not searched.
        if (!c.line) {
            EXPECT_NE(s, 0u) << out;
            glDeleteShader(s);
            continue;
        }
        EXPECT_EQ(s, 0u);
        // Mesa writes 0:LINE(COLUMN), others 0:LINE:
        const bool named = out.find(std::string(c.line) + "(") != std::string::npos ||
                           out.find(std::string(c.line) + ":") != std::string::npos;
        // The character after the number is part of the search, so an expected 0:1 is not
        // satisfied by a log that says 0:12.
        EXPECT_TRUE(named) << "expected line " << c.line << " in: " << out;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// A live reload reads a file with the checks start-up has, and only a file
// a shader was loaded from.
TEST_F(KitShader, ReloadChecksTheFileAsStartUpDoes)
{
    const std::string vs = writeTempFile("reload.vs", fileText(kVert));
    const std::string fs = writeTempFile("reload.fs", fileText(kFrag));
    // This file is never passed to loadShader, so a reload must ignore it although its text would
    // not compile.
    const std::string other = writeTempFile("other.fs", "not glsl at all\n");
    testing::internal::CaptureStdout();
    // Loading the two files here is what makes their paths known to the reload below.
    GLuint s[2] = {loadShader(GL_VERTEX_SHADER, vs.c_str()), loadShader(GL_FRAGMENT_SHADER, fs.c_str())};
    GLuint prg = createProgram(2, s);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(prg, 0u);
    // The text ends in the closing brace, so inserting at length - 1 puts the new statement last
    // inside main. The shader still compiles, but its text differs.
    const std::string tinted = std::string(fileText(kFrag)).insert(strlen(fileText(kFrag)) - 1, " color.r = 0.5;");
    // Removes whatever file has the name and writes a new one. Where an earlier row has already
    // removed it, unlink just fails, and its result is not used.
    auto put = [&](const std::string &text) {
        unlink(fs.c_str());
        writeTempFile("reload.fs", text);
    };
    // The rows run in order and each starts from what the one before left on disk and loaded. The
    // byte-order mark row gives 1 because the tinted text was loaded just before it; straight
    // after the original text it would not be a change of source.
    struct Case {
        const char *name;
        std::function<void()> make;
        const char *file;
        // As the rows use it: 0 when there is nothing to reload, 1 when a new text was taken, -1
        // when the file is refused with a reason in the log, and kShaderFileGone when the file has
        // vanished, which leaves the log empty.
        int result;
        std::string log;
    } cases[] = {
        {"unrelated file, not read", [] {}, other.c_str(), 0, ""},
        {"the same text", [&] { put(fileText(kFrag)); }, fs.c_str(), 0, ""},
        {"a new text", [&] { put(tinted); }, fs.c_str(), 1, ""},
        {"the text again behind a byte-order mark", [&] { put("\xEF\xBB\xBF" + std::string(fileText(kFrag))); },
         fs.c_str(), 1, ""},
        {"gone between event and read", [&] { unlink(fs.c_str()); }, fs.c_str(), kShaderFileGone, ""},
        {"empty", [&] { put(""); }, fs.c_str(), -1, fs + ": is empty"},
        {"over 1 MB", [&] { put(std::string(fileText(kFrag)) + std::string(1 << 20, ' ')); }, fs.c_str(), -1,
         fs + ": is " + std::to_string(strlen(fileText(kFrag)) + (1 << 20)) +
             " bytes, more than the 1048576 this kind of file may have"},
        {"a directory",
         [&] {
             // mkdir fails on a name that exists, so the oversized file of the row before has to
             // go first.
             unlink(fs.c_str());
             mkdir(fs.c_str(), 0700);
         },
         fs.c_str(), -1, fs + ": is a directory, not a file"},
        // Read as start-up reads it, a pipe without a writer is refused at
        // once; a plain read would wait for a writer for ever.
        {"a named pipe",
         [&] {
             // The name is a directory at this point, which unlink cannot remove.
             rmdir(fs.c_str());
             mkfifo(fs.c_str(), 0600);
         },
         fs.c_str(), -1, fs + ": is a named pipe, not a regular file"},
    };
    for (const Case &c : cases) {
        c.make();
        // Starting from a text no row expects shows that the call sets the log itself, also in the
        // rows where it must end up empty.
        std::string log = "untouched";
        testing::internal::CaptureStdout();
        EXPECT_EQ(reloadShaderFile(c.file, log), c.result) << c.name << ": " << log;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, c.log) << c.name;
    }
    // Removes the named pipe the last row left behind.
    unlink(fs.c_str());
    deleteProgram(prg, 2, s);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(KitShader, LinkFailurePrintsLogOnce)
{
    // Both texts compile on their own; the missing main function shows up when they are linked.
    GLuint s[2] = {createShader(GL_VERTEX_SHADER, kVert), createShader(GL_FRAGMENT_SHADER, kFragMismatch)};
    ASSERT_NE(s[0], 0u);
    ASSERT_NE(s[1], 0u);
    // Taken after the shaders are made and before the program is, so the comparison below covers
    // the program and also catches a shader deleted by mistake.
    const std::vector<GLuint> before = liveShaderObjects();
    testing::internal::CaptureStdout();
    GLuint prg = createProgram(2, s);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(prg, 0u);
    // The program that failed to link is deleted; its shaders stay the caller's.
    EXPECT_EQ(liveShaderObjects(), before);
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.find("No shader for dinner"), std::string::npos);
    // A zero handle among the shaders is skipped rather than raising an error.
    GLuint withZero[2] = {s[0], 0};
    testing::internal::CaptureStdout();
    // Attaching shader 0 would raise GL_INVALID_VALUE, which the glGetError check at the end would
    // catch.
    createProgram(2, withZero);
    testing::internal::GetCapturedStdout();
    glDeleteShader(s[0]);
    glDeleteShader(s[1]);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(KitShader, SharedVertexShaderDeletedOncePerProgram)
{
    // One vertex shader goes into two programs. Deleting it with the first merely marks it,
    // because the second still has it attached; its name disappears when the second program goes
    // as well.
    GLuint vs = createShader(GL_VERTEX_SHADER, kVert);
    GLuint a[2] = {vs, createShader(GL_FRAGMENT_SHADER, kFrag)};
    GLuint b[2] = {vs, createShader(GL_FRAGMENT_SHADER, kFrag)};
    GLuint pa = createProgram(2, a), pb = createProgram(2, b);
    ASSERT_NE(pa, 0u);
    ASSERT_NE(pb, 0u);
    deleteProgram(pa, 2, a);
    // The second program must outlive the first one's cleanup although they share a shader.
    EXPECT_TRUE(glIsProgram(pb));
    deleteProgram(pb, 2, b);
    EXPECT_FALSE(glIsShader(vs));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(KitShader, BindVarToBuffRecordsInBoundArray)
{
    GLuint s[2] = {createShader(GL_VERTEX_SHADER, kVert), createShader(GL_FRAGMENT_SHADER, kFrag)};
    GLuint prg = createProgram(2, s);
    ASSERT_NE(prg, 0u);
    GLuint vao, buf[2];
    glGenVertexArrays(1, &vao);
    // A forward-compatible context has no default vertex array, so one must be bound before any
    // attribute can be recorded.
    glBindVertexArray(vao);
    glGenBuffers(2, buf);
    glBindBuffer(GL_ARRAY_BUFFER, buf[0]);
    // 36 bytes are three vertices of three floats. No data is needed, since nothing is drawn.
    glBufferData(GL_ARRAY_BUFFER, 36, nullptr, GL_STATIC_DRAW);
    bindVarToBuff(prg, "vertex", buf[0], 3);
    GLint loc = glGetAttribLocation(prg, "vertex");
    ASSERT_GE(loc, 0);
    GLint enabled = 0, size = 0, bound = 0;
    // These queries read the vertex array bound now, so they show what bindVarToBuff recorded in
    // it.
    glGetVertexAttribiv((GLuint)loc, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv((GLuint)loc, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv((GLuint)loc, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(size, 3);
    EXPECT_EQ((GLuint)bound, buf[0]);
    // An unused name changes nothing in the array, reports nothing, leaves the buffer bound.
    testing::internal::CaptureStdout();
    // A name the program lacks has location -1, which as an unsigned index would raise
    // GL_INVALID_VALUE if it were passed on.
    bindVarToBuff(prg, "nosuchattribute", buf[1], 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    GLint arrayBinding = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBinding);
    EXPECT_EQ((GLuint)arrayBinding, buf[1]);
    GLint maxAttribs = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttribs);
    int enabledCount = 0;
    // Going through each attribute slot finds one enabled by mistake under another index, which
    // looking at loc alone would miss.
    for (GLint i = 0; i < maxAttribs; i++) {
        GLint e = 0;
        glGetVertexAttribiv((GLuint)i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &e);
        enabledCount += e;
    }
    EXPECT_EQ(enabledCount, 1);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(2, buf);
    deleteProgram(prg, 2, s);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

class KitMesh : public KitGL {};

// Leaves the buffer bound to the target. The element array binding belongs to the vertex array, so
// for that target the owning array must be bound first. The size starts at -1 to tell a failed
// query from an empty buffer, which gives 0.
GLint bufferSize(GLenum target, GLuint buffer)
{
    glBindBuffer(target, buffer);
    GLint size = -1;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    return size;
}

TEST_F(KitMesh, OBJUploadSizesAndDraw)
{
    std::string path = writeTempFile("up.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n");
    Mesh3D *m = loadOBJ(path.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->vao, 0u);
    GLint arrayBinding = 0, vaoBinding = -1;
    // The bindings are read before bufferSize is called, because that function changes them. The
    // loader is expected to leave its fourth buffer bound and no vertex array.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBinding);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vaoBinding);
    EXPECT_EQ((GLuint)arrayBinding, m->vbo[3]);
    EXPECT_EQ(vaoBinding, 0);
    // Bytes for four vertices: 4 x 3 floats x 4 bytes = 48, 4 x 4 x 4 = 64 and 4 x 2 x 4 = 32.
    const GLint sizes[4] = {48, 48, 64, 32};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, m->vbo[i]), sizes[i]) << i;
    GLint usage = 0;
    glBindBuffer(GL_ARRAY_BUFFER, m->vbo[0]);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(usage, GL_DYNAMIC_DRAW);
    // The element buffer can be seen only through its vertex array. Its 24 bytes are two triangles
    // of three 4-byte indices.
    glBindVertexArray(m->vao);
    GLint element = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
    EXPECT_EQ((GLuint)element, m->vbo[4]);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, m->vbo[4]), 24);
    // With no array bound, drawMesh3D has to bind the mesh's own.
    glBindVertexArray(0);
    EXPECT_EQ(drawMesh3D(m), 0);
    EXPECT_EQ(freeMesh3D(m), 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    testing::internal::CaptureStderr();
    EXPECT_EQ(loadOBJ(writeTempFile("bad.obj", "f 1 2 3\n").c_str()), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bad.obj:1:"), std::string::npos);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(KitMesh, MoleculeUploadAndFree)
{
    std::string text =
        "ATOM      1  P    DA D   1       0.000   0.000   0.000  1.00 20.00           P\n"
        "ATOM      2  P    DA E   2       2.000   0.000   0.000  1.00 20.00           P\n";
    PDB pdb;
    memset(&pdb, 0, sizeof pdb);
    ASSERT_EQ(loadPDB(&pdb, writeTempFile("two.pdb", text).c_str()), 0);
    generateMesh(&pdb);
    // One atom's sphere takes 273 floats, which is 91 vertices of three, and 468 indices, which is
    // 156 triangles. Two atoms therefore give 2184 bytes here and 3744 bytes of indices.
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, pdb.vbo[0]), 2 * 273 * 4);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, pdb.vbo[2]), 2 * 273 * 4);
    glBindVertexArray(pdb.vao);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, pdb.vbo[3]), 2 * 468 * 4);
    glBindVertexArray(0);
    drawPDB(pdb);
    freePDB(&pdb);
    EXPECT_EQ(pdb.atoms, nullptr);
    EXPECT_EQ(pdb.atomnum, 0u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // No accepted atom: empty buffers, a draw of nothing.
    memset(&pdb, 0, sizeof pdb);
    // A file without atoms loads successfully. It is not treated as an error, so the later steps
    // must cope with a count of zero.
    ASSERT_EQ(loadPDB(&pdb, writeTempFile("none.pdb", "HEADER\nEND\n").c_str()), 0);
    generateMesh(&pdb);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, pdb.vbo[0]), 0);
    drawPDB(pdb);
    freePDB(&pdb);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// A molecule drawn for a view leaves out the runs of atoms outside it and
// nothing else: the same pixels as the whole draw, fewer triangles sent
// (counted by the GL), and spheres added after the runs were bounded drawn too.
TEST_F(KitMesh, MoleculeInViewSameFrameFewerTriangles)
{
    // Groups of 32 atoms (whole runs): one left of the view, one in it, one behind the eye, and four more in it.
    std::string text;
    // Appends one atom record. The fixed widths keep the coordinates in the columns of the PDB
    // format, which is read by position.
    auto atom = [&](int n, float x, float y, float z) {
        char line[128];
        snprintf(line, sizeof line, "ATOM  %5d  P    DA D   1    %8.3f%8.3f%8.3f  1.00 20.00           P\n", n, x, y,
                 z);
        text += line;
    };
    // x runs from -80 to -78.5, far to the left of a view centred on the origin.
    for (int i = 0; i < 32; i++)
        atom(i + 1, -80.0f + 0.5f * (i % 4), 0.5f * (i / 4), 0);
    // x runs from -4 to 3.7 and y from -2 to 1.3, around the point the eye looks at.
    for (int i = 0; i < 32; i++)
        atom(i + 33, -4.0f + 1.1f * (i % 8), -2.0f + 1.1f * (i / 8), 0.3f * (i % 3));
    // The eye stands at z = 30 and looks towards the origin, so z = 50 is behind it.
    for (int i = 0; i < 32; i++)
        atom(i + 65, 0.5f * (i % 4), 0.5f * (i / 4), 50);
    // These four make a last, partly filled run, so 32 + 4 = 36 of the 100 atoms should be drawn
    // in view.
    for (int i = 0; i < 4; i++)
        atom(i + 97, 4.5f, -3.0f + 2.0f * i, 1);
    PDB pdb;
    memset(&pdb, 0, sizeof pdb);
    ASSERT_EQ(loadPDB(&pdb, writeTempFile("runs.pdb", text).c_str()), 0);
    ASSERT_EQ(pdb.atomnum, 100u);
    generateMesh(&pdb);
    // Division rounded up: at 32 atoms to a run, 100 atoms make three full runs and one of four.
    EXPECT_EQ(pdb.chunkcount, (100u * 468u + kPDBChunkIndices - 1) / kPDBChunkIndices);

    float perspective[16], modelview[16], pv[16];
    perspectiveMatrix(perspective, 35, 1, 0.1f, 1500);
    const float eye[3] = {0, 0, 30}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    lookAt(modelview, eye, target, up);
    // The shader multiplies the vertex by this one matrix, so it has to apply the view first and
    // the perspective after it.
    matrixMultiply4x4(modelview, perspective, pv);

    const char *vs = "#version 150\nin vec3 vertex;\nuniform mat4 pv;\nout float depth;\n"
                     "void main() { gl_Position = pv * vec4(vertex, 1.0); depth = gl_Position.z; }";
    // The colour follows depth and facing, so a missing sphere or a wrong face changes pixels
    // instead of blending in. Alpha is 1 wherever something is drawn and 0 where the frame was
    // cleared.
    const char *fs = "#version 150\nin float depth;\nout vec4 color;\n"
                     "void main() { color = vec4(fract(depth), fract(depth * 7.0), gl_FrontFacing ? 1.0 : 0.5, 1.0); }";
    GLuint sh[2] = {createShader(GL_VERTEX_SHADER, vs), createShader(GL_FRAGMENT_SHADER, fs)};
    GLuint prg = glCreateProgram();
    glAttachShader(prg, sh[0]);
    glAttachShader(prg, sh[1]);
    // An attribute location takes effect at the next link, so it is set before glLinkProgram.
    // bindPositions counts on location 0.
    glBindAttribLocation(prg, 0, "vertex");
    glLinkProgram(prg);
    glUseProgram(prg);
    glUniformMatrix4fv(glGetUniformLocation(prg, "pv"), 1, GL_FALSE, pv);
    // A lambda because the molecule's vertex array is replaced later in the test. The pointer call
    // records the buffer bound at that moment, so the buffer is bound first.
    auto bindPositions = [&] {
        glBindVertexArray(pdb.vao);
        glBindBuffer(GL_ARRAY_BUFFER, pdb.vbo[0]);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
    };
    bindPositions();

    const int W = 96, H = 96;
    GLuint fbo, rb[2];
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    glViewport(0, 0, W, H);
    glEnable(GL_DEPTH_TEST);
    GLuint query;
    glGenQueries(1, &query);

    // Pixels and the triangles the vertex stage sent on, for one way of
    // drawing (0 the whole, 1 the runs in view, 2 their front faces), with
    // back faces culled as the demo culls them.
    glEnable(GL_CULL_FACE);
    // Clockwise triangles count as front here, so culling drops the others. Both settings are put
    // back near the end of the test.
    glFrontFace(GL_CW);
    auto frame = [&](int inView, GLuint *sent) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // This query counts triangles before clipping and face culling, so it measures what the
        // draw call submitted and not what became visible.
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        if (inView)
            drawPDBInView(pdb, perspective, modelview, inView == 2);
        else
            drawPDB(pdb);
        glEndQuery(GL_PRIMITIVES_GENERATED);
        // Asking for the result waits until the GL has finished counting.
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, sent);
        std::vector<unsigned char> px(W * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    GLuint whole = 0, sent = 0, front = 0;
    const std::vector<unsigned char> all = frame(0, &whole), inView = frame(1, &sent), fronts = frame(2, &front);
    // 100 spheres of 156 triangles are 15600; the 36 in view are 5616.
    EXPECT_EQ(whole, 100u * 156u);
    EXPECT_EQ(sent, 36u * 156u);
    EXPECT_TRUE(all == inView);
    // About half of each sphere faces the eye; the pixels stay the same.
    EXPECT_TRUE(all == fronts);
    // The bounds are 2246 and 3369 of the 5616 triangles, leaving room because the faces turned to
    // the eye are not exactly half.
    EXPECT_GT(front, 36u * 156u * 2 / 5);
    EXPECT_LT(front, 36u * 156u * 3 / 5);
    // The whole draw is still there after a draw of front faces.
    GLuint again = 0;
    EXPECT_TRUE(frame(0, &again) == all);
    EXPECT_EQ(again, whole);
    // Without this count, two empty frames would compare equal and the test would pass on nothing.
    int drawn = 0;
    for (int i = 0; i < W * H; i++)
        drawn += all[4 * i + 3] != 0;
    EXPECT_GT(drawn, W * H / 10);  // the frame compared holds the molecule

    // A sphere in view added after the runs were bounded: drawn as well.
    generateSpheres(&pdb, 0, 0, 3, 1.0f, 0.5f);
    // The mesh has grown, so its GL objects are deleted and uploaded afresh. Uploading over them
    // without deleting would lose the old names.
    glDeleteBuffers(4, pdb.vbo);
    glDeleteBuffers(1, &pdb.frontbuffer);
    glDeleteVertexArrays(1, &pdb.vao);
    uploadPDBMesh(&pdb);
    // The new vertex array knows nothing of the test's attribute 0, so the positions have to be
    // recorded again.
    bindPositions();
    const std::vector<unsigned char> all2 = frame(0, &whole), inView2 = frame(1, &sent), fronts2 = frame(2, &front);
    // One sphere more in both counts: 101 in the whole draw and 37 in view.
    EXPECT_EQ(whole, 101u * 156u);
    EXPECT_EQ(sent, 37u * 156u);
    EXPECT_TRUE(all2 == inView2);
    EXPECT_TRUE(all2 == fronts2);
    // The added sphere must really change the picture, or the two comparisons above would not show
    // that it was drawn.
    EXPECT_FALSE(all2 == all);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);

    glDeleteQueries(1, &query);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(2, rb);
    glBindVertexArray(0);
    glUseProgram(0);
    deleteProgram(prg, 2, sh);
    freePDB(&pdb);
    EXPECT_EQ(pdb.chunkcount, 0u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

class KitTexture : public KitGL {};

// Reads level 0 of the bound texture. GL writes the whole level whatever size is asked for here,
// so w and h must be the texture's own.
std::vector<unsigned char> readBack(unsigned w, unsigned h)
{
    std::vector<unsigned char> out(w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

TEST_F(KitTexture, UploadsEveryChannelCountAsRGBA)
{
    // The default alignment of 4 would take a 5-byte row as 8 bytes long and shear the picture; of
    // the four row lengths, 20 alone is a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // what the demo sets at start-up
    const unsigned w = 5, h = 2;            // rows of 5, 10, 15 and 20 bytes
    struct Case {
        png_uint_32 format;
        unsigned ch;
    } cases[] = {{PNG_FORMAT_GRAY, 1}, {PNG_FORMAT_GA, 2}, {PNG_FORMAT_RGB, 3}, {PNG_FORMAT_RGBA, 4}};
    for (const Case &c : cases) {
        std::vector<unsigned char> px(w * h * c.ch);
        // The largest picture has 40 bytes, and this pattern gives each of them a different value
        // modulo 256, so swapped channels or rows cannot go unnoticed.
        for (size_t i = 0; i < px.size(); i++)
            px[i] = (unsigned char)(i * 23 + 5);
        // Built with snprintf: GCC 12 at -O2 sees a false overlap in "t" + std::string.
        char name[16];
        snprintf(name, sizeof name, "t%u.png", c.ch);
        GLuint tex = loadPNGTexture(writePNG(name, w, h, c.format, px).c_str());
        ASSERT_NE(tex, 0u);
        GLint bound = 0, iformat = 0, minf = 0, magf = 0, ws = 0, wt = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((GLuint)bound, tex);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &iformat);
        EXPECT_EQ(iformat, GL_RGBA);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minf);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magf);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &ws);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wt);
        EXPECT_EQ(minf, GL_LINEAR);
        EXPECT_EQ(magf, GL_LINEAR);
        EXPECT_EQ(ws, GL_REPEAT);
        EXPECT_EQ(wt, GL_REPEAT);
        std::vector<unsigned char> got = readBack(w, h);
        for (unsigned y = 0; y < h; y++)
            for (unsigned x = 0; x < w; x++) {
                // Source rows run from the top down. With h = 2, source row 0 is compared with
                // texture row 1.
                const unsigned char *s = &px[(y * w + x) * c.ch];
                // Texture row 0 is the bottom of the picture.
                const unsigned char *t = &got[((h - 1 - y) * w + x) * 4];
                unsigned char want[4];
                switch (c.ch) {
                // A single channel lands in red; GL fills green and blue with 0 and alpha with
                // full.
                case 1:
                    want[0] = s[0];
                    want[1] = 0;
                    want[2] = 0;
                    want[3] = 255;
                    break;
                // Grey with alpha is spread over the three colours and keeps its alpha, unlike
                // plain grey. A two-channel GL_RG upload would have put the alpha in green.
                case 2:
                    want[0] = want[1] = want[2] = s[0];
                    want[3] = s[1];
                    break;
                case 3:
                    want[0] = s[0];
                    want[1] = s[1];
                    want[2] = s[2];
                    want[3] = 255;
                    break;
                default:
                    memcpy(want, s, 4);
                }
                EXPECT_EQ(memcmp(t, want, 4), 0) << c.ch << " channels at " << x << "," << y;
            }
        glDeleteTextures(1, &tex);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

TEST_F(KitTexture, PaletteImageAndRefusal)
{
    const char *path = "/usr/share/doc/libsixel-examples/examples/images/pngsuite/basic/basn3p08.png";
    // Runs only where this sample picture is installed; elsewhere the test covers just the refusal
    // below.
    if (fileExists(path)) {
        GLuint tex = loadPNGTexture(path);
        EXPECT_NE(tex, 0u);
        glDeleteTextures(1, &tex);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadPNGTexture(writeTempFile("junk.png", "junk").c_str()), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("junk.png: not a PNG file"), std::string::npos);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

class KitCells : public KitGL {};

TEST_F(KitCells, ColonyTextureFollowsUpdates)
{
    initCells();
    GLint align = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
    // The alignment is global GL state that initCells leaves at 1, and later uploads with odd row
    // lengths depend on it.
    EXPECT_EQ(align, 1);
    glBindTexture(GL_TEXTURE_2D, celltexture);
    GLint ws = 0, w = 0, h = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &ws);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(ws, GL_CLAMP_TO_EDGE);
    // One column for each of up to 80 cells. The four rows hold the high and low byte of x, then
    // the high and low byte of y.
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    EXPECT_EQ(updateCells(0.0), 1);
    std::vector<unsigned char> red(80 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, red.data());
    // 128 x 255 + 127 = 32767, which over 65535 is just under 0.5, so the first cell sits in the
    // middle of the dish on both axes.
    EXPECT_EQ(red[0], 128);
    EXPECT_EQ(red[80], 127);
    EXPECT_EQ(red[160], 128);
    EXPECT_EQ(red[240], 127);
    EXPECT_EQ(updateCells(0.9), 1);
    EXPECT_EQ(updateCells(1.05), 2);
    int n = 2;
    // Times only go forward, on from 1.05. The limit of 200 ends the loop even if the colony stops
    // growing, and the check after it then fails.
    for (double t = 1.1; t < 200 && n < 80; t += 0.5)
        n = updateCells(t);
    EXPECT_EQ(n, 80);
    // A full colony stays at 80 when its clock moves on, as the texture has no column for another
    // cell.
    EXPECT_EQ(updateCells(205.0), 80);
    GLint pbo = -1;
    // If a pixel unpack buffer stayed bound, the next texture upload would take its memory pointer
    // as an offset into that buffer.
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &pbo);
    EXPECT_EQ(pbo, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    deleteCells();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
