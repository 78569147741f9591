// Shared resources: created once by InitQuillox, released by FreeQuillox.
#include "quillox.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "assetfile.h"
#include "celldivide.h"
#include "matrix.h"
#include "quillox_finale.h"
#include "shader.h"
#include "texture.h"

Mesh3D *kitchen, *walls, *rat, *dnasegment, *tube, *phage, *ecoli, *logo1, *logo2;
Mesh3D *letters[26];

PDB dna;
Bone *bone;

GLfloat *sniff;
GLuint sniffvbo;
float coliscene[6 * kBacteriaCount];
float phagescene[6 * kPhagePathCount];
float phagecube[kBlockEdge][kBlockEdge][kBlockEdge][3];
float perspectivematrix[16];

GLuint kitchen_shader, rat_shader, dnatwist_shader, letter_shader;
GLuint square_shader, twist_shader, dof_shader, cell_shader, backdrop_shader;
GLuint kitchen_src[2], rat_src[2], dnatwist_src[2], letter_src[2];
GLuint square_src[2], twist_src[2], dof_src[2], cell_src[2], backdrop_src[2];

GLuint square, squarevbo;
GLuint framebuffer, rendertexture, depthbuffer;
GLuint multicolour, multidepth;

GLuint kitchentex, walltex, rattex, still, simplemessage, checkmessage;

MeshBound boundOf(const Mesh3D *mesh)
{
    MeshBound b = {{0, 0, 0}, -1.0f};
    if (mesh && mesh->vertices)
        boundingSphere(mesh->vertices, mesh->vcount / 3, b.centre, &b.radius);
    return b;
}

void drawMeshInView(Mesh3D *mesh, const MeshBound &bound, GLint uniloc, const float *modelmatrix)
{
    if (sphereOutsideView(perspectivematrix, modelmatrix, bound.centre, bound.radius))
        return;
    glUniformMatrix4fv(uniloc, 1, GL_FALSE, modelmatrix);
    drawMesh3D(mesh);
}

int quillox_load_error;
bool quillox_keep_images;

namespace {

// How far loading got, so that a refused asset can still be torn down cleanly.
bool pdb_loaded, cells_created, programs_built, target_built;

// The load tables. FreeQuillox walks the same tables, so whatever is added to
// loading is released too.
struct NamedMesh {
    Mesh3D **mesh;
    const char *file;
};
// Loaded in this order, then the 26 letters.
constexpr NamedMesh kMeshes[] = {
    {&kitchen, "data/kitchen2.obj"},  {&walls, "data/kitchenwall.obj"}, {&rat, "data/rat.obj"},
    {&dnasegment, "data/weight.obj"}, {&tube, "data/tube.obj"},         {&phage, "data/bacteriophage.obj"},
    {&ecoli, "data/coli2.obj"},       {&logo1, "data/logo1.obj"},       {&logo2, "data/logo2.obj"},
};
// Released in this order: the scene meshes, the molecule, the logos, the letters.
constexpr Mesh3D **kMeshesFreedBeforeMolecule[] = {&kitchen, &walls, &rat, &dnasegment, &tube, &ecoli, &phage};
constexpr Mesh3D **kMeshesFreedAfterMolecule[] = {&logo1, &logo2};

struct NamedImage {
    GLuint *texture;
    const char *file;
};
constexpr NamedImage kImages[] = {
    {&kitchentex, "data/kitchen.png"},
    {&walltex, "data/wall.png"},
    {&rattex, "data/rat.png"},
    {&still, "data/still.png"},
    {&simplemessage, "data/simplemsg.png"},
    {&checkmessage, "data/checkmsg.png"},
};

// Each program with its shader pair and files; a null vertex shader is the
// one of square_src, shared. bind ties the program to what it draws.
struct ProgramFiles {
    GLuint *program;
    GLuint *src;
    const char *vs, *fs;
    void (*bind)(GLuint prg);
};
void bindKitchen(GLuint prg);
void bindRat(GLuint prg);
void bindDnaTwist(GLuint prg);
void bindLetters(GLuint prg);
void bindSquare(GLuint prg);
constexpr ProgramFiles kPrograms[] = {
    {&kitchen_shader, kitchen_src, "shaders/kitchen.vs", "shaders/kitchen.fs", bindKitchen},
    {&rat_shader, rat_src, "shaders/rat.vs", "shaders/rat.fs", bindRat},
    {&dnatwist_shader, dnatwist_src, "shaders/dnatwist.vs", "shaders/dnatwist.fs", bindDnaTwist},
    {&letter_shader, letter_src, "shaders/letter.vs", "shaders/letter.fs", bindLetters},
    {&square_shader, square_src, "shaders/square.vs", "shaders/square.fs", bindSquare},
    {&twist_shader, twist_src, nullptr, "shaders/square2.fs", bindSquare},
    {&dof_shader, dof_src, "shaders/dof.vs", "shaders/dof.fs", bindSquare},
    {&cell_shader, cell_src, nullptr, "shaders/cell.fs", bindSquare},
    {&backdrop_shader, backdrop_src, nullptr, "shaders/backdrop.fs", bindSquare},
};

// The GL objects without a loader of their own, released after the ones
// listed above: the offscreen colour texture, the full-screen square and
// the sniff buffer.
struct GLObject {
    GLuint *name;
    void (*release)(GLsizei n, const GLuint *names);
};
void deleteTextures(GLsizei n, const GLuint *names)
{
    glDeleteTextures(n, names);
}
void deleteBuffers(GLsizei n, const GLuint *names)
{
    glDeleteBuffers(n, names);
}
void deleteVertexArrays(GLsizei n, const GLuint *names)
{
    glDeleteVertexArrays(n, names);
}
constexpr GLObject kPlainObjects[] = {
    {&rendertexture, deleteTextures},
    {&square, deleteVertexArrays},
    {&squarevbo, deleteBuffers},
    {&sniffvbo, deleteBuffers},
};

struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

int refuse(const char *filename, const char *what)
{
    warning(filename, 0, "%s", what);
    quillox_load_error = 1;
    return -1;
}

Mesh3D *mesh(const char *filename)
{
    Mesh3D *m = loadOBJ(filename);
    if (!m)
        refuse(filename, "cannot load this mesh");
    return m;
}

// The decoding half of image(): 0, or -1 with the file named on stderr.
int decodeImage(const char *filename, PNGImage *out)
{
    if (decodePNG(filename, out) != 0) {
        refuse(filename, "cannot load this image");
        return -1;
    }
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    if (out->width > (unsigned int)most || out->height > (unsigned int)most) {
        warning(filename, 0, "image of %ux%u exceeds the GL limit of %d", out->width, out->height, most);
        refuse(filename, "cannot load this image");
        freePNGImage(out);
        return -1;
    }
    return 0;
}

// With quillox_keep_images: each image's pixels as uploaded, by kImages slot.
PNGImage kept_images[sizeof kImages / sizeof kImages[0]];

void forgetKeptImages()
{
    for (PNGImage &img : kept_images)
        if (img.pixels)
            freePNGImage(&img);
}

// The upload half; the image is released (or kept in slot, when asked to).
GLuint uploadImage(PNGImage *img, int slot = -1)
{
    const GLenum format = img->channels == 4 ? GL_RGBA : img->channels == 3 ? GL_RGB : GL_RED;
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)img->width, (GLsizei)img->height, 0, format, GL_UNSIGNED_BYTE,
                 img->pixels);
    setTextureSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
    if (slot >= 0 && quillox_keep_images) {
        if (img != &kept_images[slot]) {
            if (kept_images[slot].pixels)
                freePNGImage(&kept_images[slot]);
            kept_images[slot] = *img;
            *img = PNGImage{};
        }
    } else {
        freePNGImage(img);
    }
    return tex;
}

GLuint image(const char *filename, int slot)
{
    PNGImage img;
    if (decodeImage(filename, &img) != 0)
        return 0;
    // Every failure is a refusal, so the host knows not to start the clock.
    GLuint tex = uploadImage(&img, slot);
    if (!tex)
        refuse(filename, "cannot make a texture of this image");
    return tex;
}

// A shader that fails is a refused asset like any other: loadShader has named
// the file and the stage; a program that does not link is named here.
GLuint program(GLuint *src, const char *vs, const char *fs)
{
    if (vs && !(src[0] = loadShader(GL_VERTEX_SHADER, vs))) {
        quillox_load_error = 1;
        return 0;
    }
    if (!(src[1] = loadShader(GL_FRAGMENT_SHADER, fs))) {
        quillox_load_error = 1;
        return 0;
    }
    GLuint prg = createProgram(2, src);
    if (!prg) {
        warning(fs, 0, "does not link with %s (the log is on standard output)",
                vs ? vs : "the shared vertex shader shaders/square.vs");
        quillox_load_error = 1;
    }
    return prg;
}

struct Attribute {
    const char *name;
    int buffer;  // index into the mesh's vbo
    GLint components;
};

void bindMesh(GLuint prg, GLuint vao, const GLuint *vbo, std::initializer_list<Attribute> attributes)
{
    glBindVertexArray(vao);
    for (const Attribute &a : attributes)
        bindVarToBuff(prg, a.name, vbo[a.buffer], a.components);
}

void bindSquare(GLuint prg)
{
    glBindVertexArray(square);
    bindVarToBuff(prg, "vertex", squarevbo, 2);
}

// Every mesh slot with its file, in loading order: the table, then the
// letters. Stops at the first slot f refuses (returns false for).
template <class F>
bool eachMesh(F f)
{
    for (const NamedMesh &n : kMeshes)
        if (!f(n.mesh, n.file))
            return false;
    char filename[11] = "data/?.obj";
    for (int i = 0; i < 26; i++) {
        filename[5] = 'a' + i;
        if (!f(&letters[i], filename))
            return false;
    }
    return true;
}
constexpr int kMeshCount = sizeof kMeshes / sizeof kMeshes[0] + 26;
constexpr int slotOf(Mesh3D **m)
{
    int i = 0;
    while (kMeshes[i].mesh != m)
        i++;
    return i;
}
constexpr int kRatSlot = slotOf(&rat);

bool loadMeshes()
{
    return eachMesh([](Mesh3D **slot, const char *file) { return (*slot = mesh(file)) != nullptr; });
}

void fillPhageScene()
{
    for (int i = 0; i < 80; i++) {
        float *p = phagescene + 6 * i;
        p[0] = 10 * drand48() - 5;
        p[1] = 8 * drand48() - 1;
        p[2] = 1.34 + 3 * drand48();
        p[3] = 10 * drand48() - 5;
        p[4] = 8 * drand48() - 1;
        p[5] = 1.34 + 3 * drand48();
    }
}

// The rat's bone for the rat mesh r; null after a refusal.
Bone *parseBone(const Mesh3D *r)
{
    const char *file = "data/ratbone.txt";
    Bone *b = createBone(0, 0, 0, 0, 0, 0);
    loadVertexWeight(b, file);
    if (b->vertnum == 0) {
        refuse(file, "no bone vertices");
        deleteBone(b);
        return nullptr;
    }
    // Posing writes 3 floats at 3*index: a bone naming a vertex beyond the
    // rat is refused. Either file may be the wrong one (a cut mesh, a bone
    // made for another rat), so the message names both with their counts.
    unsigned int highest = 0;
    for (unsigned int k = 0; k < b->vertnum; k++)
        highest = b->verts[k].index > highest ? b->verts[k].index : highest;
    if ((size_t)highest * 3 + 3 > r->vcount) {
        warning(nullptr, 0,
                "%s names rat vertex %u, but data/rat.obj has only %u positions: one of the two files is cut "
                "short or they were not made together",
                file, highest, r->vcount / 3);
        quillox_load_error = 1;
        deleteBone(b);
        return nullptr;
    }
    fillBoneVertex(b, r->vertices, r->vcount);
    return b;
}

bool loadBone()
{
    return (bone = parseBone(rat)) != nullptr;
}

void bindKitchen(GLuint prg)
{
    for (Mesh3D *m : {kitchen, walls})
        bindMesh(prg, m->vao, m->vbo, {{"vertex", 0, 3}, {"normal", 1, 3}, {"uvcord", 3, 2}});
}

void bindRat(GLuint prg)
{
    bindMesh(prg, rat->vao, rat->vbo, {{"vertex", 0, 3}, {"normal", 1, 3}, {"uvcord", 3, 2}});
    bindVarToBuff(prg, "sniff", sniffvbo, 1);
}

void bindDnaTwist(GLuint prg)
{
    for (Mesh3D *m : {dnasegment, tube, ecoli, phage})
        bindMesh(prg, m->vao, m->vbo, {{"vertex", 0, 3}, {"normal", 1, 3}});
    bindMesh(prg, dna.vao, dna.vbo, {{"vertex", 0, 3}, {"normal", 1, 3}});
}

// The logos are drawn with the molecule's program; they are bound after the
// letters, as the letters' program is made.
void bindLetters(GLuint prg)
{
    for (Mesh3D *m : letters)
        bindMesh(prg, m->vao, m->vbo, {{"vertex", 0, 3}, {"normal", 1, 3}, {"tcoord", 3, 2}});
    for (Mesh3D *m : {logo1, logo2})
        bindMesh(dnatwist_shader, m->vao, m->vbo, {{"vertex", 0, 3}, {"normal", 1, 3}});
}

bool buildPrograms()
{
    // Set first: a refusal part way leaves some programs to delete.
    programs_built = true;
    for (const ProgramFiles &p : kPrograms) {
        if (!p.vs)
            p.src[0] = square_src[0];
        if (!(*p.program = program(p.src, p.vs, p.fs)))
            return false;
        p.bind(*p.program);
    }
    glBindVertexArray(0);
    return true;
}

// The offscreen target takes the samples of what the frame ends up in: where
// the window is multisampled the scenes draw into multisampled renderbuffers,
// and resolveOffscreen() copies them into rendertexture and depthbuffer
// before a compositing pass reads those.
void createRenderTarget(int width, int height)
{
    GLint samples = 0, most = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
    glGetIntegerv(GL_SAMPLES, &samples);
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    samples = samples < most ? samples : most;

    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

    glGenTextures(1, &depthbuffer);
    glBindTexture(GL_TEXTURE_2D, depthbuffer);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE,
                 nullptr);
    // Clamp to edge: a forward-compatible context refuses the old GL_CLAMP.
    setTextureSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);

    glGenTextures(1, &rendertexture);
    glBindTexture(GL_TEXTURE_2D, rendertexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    setTextureSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
    glGenerateMipmap(GL_TEXTURE_2D);

    if (samples > 1) {
        glGenRenderbuffers(1, &multicolour);
        glBindRenderbuffer(GL_RENDERBUFFER, multicolour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &multidepth);
        glBindRenderbuffer(GL_RENDERBUFFER, multidepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multicolour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, multidepth);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthbuffer, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rendertexture, 0);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, screenframebuffer);
    target_built = true;
}

bool loadImages()
{
    int slot = 0;
    for (const NamedImage &n : kImages)
        if (!(*n.texture = image(n.file, slot++)))
            return false;
    return true;
}

void freeRenderTarget()
{
    freeFinaleTargets();
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &depthbuffer);
    glDeleteTextures(1, &rendertexture);
    if (multicolour)
        glDeleteRenderbuffers(1, &multicolour);
    if (multidepth)
        glDeleteRenderbuffers(1, &multidepth);
    framebuffer = depthbuffer = rendertexture = multicolour = multidepth = 0;
    target_built = false;
}

}  // namespace

namespace {

// The next 200-byte piece of a table (a longer line comes in several pieces,
// each read as a line), with the checks every table shares: over-long lines
// and a last line cut off by the end of the file are refused by file and line.
// 1 with a piece, 0 at the end of the file, -1 after a refusal.
int tablePiece(FILE *f, const char *filename, char (&line)[200], LineCounter *counter)
{
    size_t raw = readPiece(f, line, sizeof line);
    if (raw == 0)
        return 0;
    if (!counter->add(line, raw, sizeof line)) {
        warning(filename, counter->line, "line longer than %zu characters", kAssetMaxLine);
        quillox_load_error = 1;
        return -1;
    }
    if (!counter->atStart && raw < sizeof line - 1) {
        warning(filename, counter->line, "the file ends inside this line; is it cut short?");
        quillox_load_error = 1;
        return -1;
    }
    return 1;
}

// The table file, or null (named on stderr) with the load marked as refused.
File openTable(const char *filename)
{
    File f(openAsset(filename, kMaxTableBytes));
    if (!f)
        quillox_load_error = 1;
    else
        skipByteOrderMark(f.get());
    return f;
}

// A number read whole from [b, e); else the file and line are named.
bool tableNumber(const char *filename, const LineCounter &counter, const char *b, const char *e, float *out)
{
    NumberError error = parseNumber(b, e, out);
    if (error == NumberError::None)
        return true;
    reportNumber(filename, counter.line, b, e, error, counter.pieceNote());
    quillox_load_error = 1;
    return false;
}

}  // namespace

int readSniffTable(const char *filename, float *out, unsigned int count)
{
    File f = openTable(filename);
    if (!f)
        return -1;
    char line[200];
    LineCounter counter;
    for (unsigned int k = 0; k < count; k++) {
        int r = tablePiece(f.get(), filename, line, &counter);
        if (r < 0)
            return -1;
        if (r == 0) {
            warning(filename, 0,
                    "has %u values, but data/rat.obj has %u positions and needs %u: one of the two files is cut short "
                    "or they were not made together",
                    k, count / 3, count);
            quillox_load_error = 1;
            return -1;
        }
        // One number per line, blanks around it allowed.
        const char *b = line, *e = line + strlen(line);
        while (b < e && (*b == ' ' || *b == '\t'))
            b++;
        while (e > b && (e[-1] == '\n' || e[-1] == '\r' || e[-1] == ' ' || e[-1] == '\t'))
            e--;
        if (!tableNumber(filename, counter, b, e, &out[k]))
            return -1;
        counter.markPiece();
    }
    // A later piece of a long line was read as a row of its own: say so.
    counter.sayPieces(filename);
    return 0;
}

int readColiScene(const char *filename, float *out)
{
    File f = openTable(filename);
    if (!f)
        return -1;
    char line[200];
    LineCounter counter;
    for (int i = 0; i < 127; i++) {
        int r = tablePiece(f.get(), filename, line, &counter);
        if (r < 0)
            return -1;
        if (r == 0) {
            warning(filename, 0, "has %d lines; the table needs 127, one per bacterium", i);
            quillox_load_error = 1;
            return -1;
        }
        char *save = nullptr;
        for (int j = 0; j < 6; j++) {
            char *token = strtok_r(j == 0 ? line : nullptr, j < 5 ? " " : " \n", &save);
            if (!token) {
                warning(filename, counter.line, "expected six numbers%s", counter.pieceNote());
                quillox_load_error = 1;
                return -1;
            }
            if (!tableNumber(filename, counter, token, token + strlen(token), &out[6 * i + j]))
                return -1;
        }
        counter.markPiece();
    }
    counter.sayPieces(filename);
    return 0;
}

void InitQuillox(int width, int height)
{
    // A software GL driver frees and takes back large blocks every frame; keep
    // them in the process instead of returning them to the system each time.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 64 << 20);

    quillox_load_error = 0;
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    perspectiveMatrix(perspectivematrix, 35, (float)width / (float)height, 0.1f, 1500);

    if (!loadMeshes())
        return;
    sniff = (GLfloat *)calloc(rat->vcount ? rat->vcount : 1, sizeof(GLfloat));
    if (readSniffTable("data/ratvertex.txt", sniff, rat->vcount) != 0)
        return;
    if (readColiScene("data/coliscene.txt", coliscene) != 0)
        return;
    fillPhageScene();
    randomSpeed();
    generateFractal(0, 0, 0, 9);

    int r = loadPDB(&dna, "data/2IEF.pdb");
    if (r != 0 || dna.atomnum == 0) {
        // A molecule without atoms would leave two scenes silently empty.
        refuse("data/2IEF.pdb", r == -1   ? "cannot open this molecule"
                                : r == -2 ? "cannot allocate its atoms"
                                          : "holds no atom of chains D, E or F");
        pdb_loaded = r == 0;
        return;
    }
    generateMesh(&dna);
    pdb_loaded = true;

    createSquare();
    initCells();
    cells_created = true;
    if (!loadBone())
        return;

    glGenBuffers(1, &sniffvbo);
    glBindBuffer(GL_ARRAY_BUFFER, sniffvbo);
    glBufferData(GL_ARRAY_BUFFER, rat->vcount * sizeof(GLfloat), sniff, GL_STATIC_DRAW);

    if (!buildPrograms()) {
        glBindVertexArray(0);
        return;
    }
    createRenderTarget(width, height);
    createDofTargets(width, height);
    createCreditTargets(width, height);
    loadImages();
}

void FreeQuillox()
{
    auto freeMesh = [](Mesh3D **m) {
        if (*m) {
            freeMesh3D(*m);
            *m = nullptr;
        }
    };
    for (Mesh3D **m : kMeshesFreedBeforeMolecule)
        freeMesh(m);
    if (pdb_loaded) {
        freePDB(&dna);
        pdb_loaded = false;
    }
    for (Mesh3D **m : kMeshesFreedAfterMolecule)
        freeMesh(m);
    for (Mesh3D *&m : letters)
        freeMesh(&m);
    if (programs_built) {
        for (const ProgramFiles &p : kPrograms) {
            deleteProgram(*p.program, 2, p.src);
            *p.program = 0;
            p.src[0] = p.src[1] = 0;
        }
        programs_built = false;
    }
    if (target_built)
        freeRenderTarget();
    forgetKeptImages();
    if (cells_created) {
        deleteCells();
        cells_created = false;
    }
    if (bone) {
        deleteBone(bone);
        bone = nullptr;
    }
    for (const NamedImage &n : kImages)
        if (*n.texture) {
            glDeleteTextures(1, n.texture);
            *n.texture = 0;
        }
    for (const GLObject &o : kPlainObjects)
        if (*o.name) {
            o.release(1, o.name);
            *o.name = 0;
        }
    free(sniff);
    sniff = nullptr;
}

void createSquare()
{
    static const GLfloat corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &square);
    glBindVertexArray(square);
    glGenBuffers(1, &squarevbo);
    glBindBuffer(GL_ARRAY_BUFFER, squarevbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glBindVertexArray(0);
}

namespace {

// What a reload has read and checked, before anything on the GL changes.
struct StagedData {
    Mesh3D *meshes[kMeshCount] = {};
    PNGImage images[sizeof kImages / sizeof kImages[0]] = {};
    int decoded = 0;  // images[0, decoded) hold pixels
    GLfloat *sniff = nullptr;
    float coliscene[6 * kBacteriaCount] = {};
    PDB dna = {};
    bool pdb = false;
    Bone *bone = nullptr;

    ~StagedData()
    {
        for (Mesh3D *m : meshes)
            freeMesh3D(m);
        for (int i = 0; i < decoded; i++)
            freePNGImage(&images[i]);
        free(sniff);
        if (pdb)
            freePDB(&dna);
        if (bone)
            deleteBone(bone);
    }
};

// Reads every file as InitQuillox does; false at the first refusal.
bool stageData(StagedData &st)
{
    int k = 0;
    const bool meshes = eachMesh([&](Mesh3D **, const char *file) {
        if (!(st.meshes[k++] = parseOBJ(file)))
            refuse(file, "cannot load this mesh");
        return st.meshes[k - 1] != nullptr;
    });
    if (!meshes)
        return false;
    // The tables and the bone are checked against the new rat.
    const Mesh3D *newrat = st.meshes[kRatSlot];
    st.sniff = (GLfloat *)calloc(newrat->vcount ? newrat->vcount : 1, sizeof(GLfloat));
    if (readSniffTable("data/ratvertex.txt", st.sniff, newrat->vcount) != 0)
        return false;
    if (readColiScene("data/coliscene.txt", st.coliscene) != 0)
        return false;
    const int r = loadPDB(&st.dna, "data/2IEF.pdb");
    st.pdb = r == 0;
    if (r != 0 || st.dna.atomnum == 0) {
        refuse("data/2IEF.pdb", r == -1   ? "cannot open this molecule"
                                : r == -2 ? "cannot allocate its atoms"
                                          : "holds no atom of chains D, E or F");
        return false;
    }
    if (!(st.bone = parseBone(newrat)))
        return false;
    for (const NamedImage &n : kImages) {
        if (decodeImage(n.file, &st.images[st.decoded]) != 0)
            return false;
        st.decoded++;
    }
    return true;
}

}  // namespace

int ReloadQuilloxData()
{
    if (!programs_built || !pdb_loaded || !bone)
        return -1;
    const int load_error = quillox_load_error;
    StagedData st;
    const bool ok = stageData(st);
    quillox_load_error = load_error;
    if (!ok)
        return -1;

    // Every file is accepted: the GL objects change hands now.
    int k = 0;
    eachMesh([&](Mesh3D **slot, const char *) {
        createOpenGLBinding(st.meshes[k]);
        freeMesh3D(*slot);
        *slot = st.meshes[k];
        st.meshes[k++] = nullptr;
        return true;
    });
    freePDB(&dna);
    dna = st.dna;
    st.pdb = false;
    generateMesh(&dna);
    deleteBone(bone);
    bone = st.bone;
    st.bone = nullptr;
    free(sniff);
    sniff = st.sniff;
    st.sniff = nullptr;
    glBindBuffer(GL_ARRAY_BUFFER, sniffvbo);
    glBufferData(GL_ARRAY_BUFFER, rat->vcount * sizeof(GLfloat), sniff, GL_STATIC_DRAW);
    memcpy(coliscene, st.coliscene, sizeof coliscene);
    int i = 0;
    for (const NamedImage &n : kImages) {
        glDeleteTextures(1, n.texture);
        *n.texture = uploadImage(&st.images[i], i);
        i++;
    }
    st.decoded = 0;
    // The new meshes have new vertex arrays: every program's inputs are tied
    // to them again.
    for (const ProgramFiles &p : kPrograms)
        p.bind(*p.program);
    glBindVertexArray(0);
    return 0;
}

void ResizeQuillox(int width, int height)
{
    perspectiveMatrix(perspectivematrix, 35, (float)width / (float)height, 0.1f, 1500);
    if (!target_built)
        return;
    freeRenderTarget();
    createRenderTarget(width, height);
    createDofTargets(width, height);
    createCreditTargets(width, height);
}

int RebuildQuilloxGL(int width, int height)
{
    if (!programs_built || !target_built || !pdb_loaded || !cells_created)
        return -1;
    for (const PNGImage &img : kept_images)
        if (!img.pixels)
            return -1;
    // The old names died with the context: forgotten, never deleted (they
    // may name new objects by now).
    forgetLostPrograms();
    framebuffer = depthbuffer = rendertexture = multicolour = multidepth = 0;
    forgetFinaleTargets();
    perspectiveMatrix(perspectivematrix, 35, (float)width / (float)height, 0.1f, 1500);
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);

    eachMesh([](Mesh3D **slot, const char *) {
        createOpenGLBinding(*slot);
        return true;
    });
    uploadPDBMesh(&dna);
    createSquare();
    createCellObjects();
    glGenBuffers(1, &sniffvbo);
    glBindBuffer(GL_ARRAY_BUFFER, sniffvbo);
    glBufferData(GL_ARRAY_BUFFER, rat->vcount * sizeof(GLfloat), sniff, GL_STATIC_DRAW);

    for (const ProgramFiles &p : kPrograms) {
        if (p.vs && !(p.src[0] = shaderFromKeptText(GL_VERTEX_SHADER, p.vs)))
            return -1;
        if (!p.vs)
            p.src[0] = square_src[0];
        if (!(p.src[1] = shaderFromKeptText(GL_FRAGMENT_SHADER, p.fs)))
            return -1;
        if (!(*p.program = createProgram(2, p.src)))
            return -1;
        p.bind(*p.program);
    }
    glBindVertexArray(0);
    createRenderTarget(width, height);
    createDofTargets(width, height);
    createCreditTargets(width, height);
    int slot = 0;
    for (const NamedImage &n : kImages) {
        *n.texture = uploadImage(&kept_images[slot], slot);
        slot++;
    }
    return 0;
}
