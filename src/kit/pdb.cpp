#include "pdb.h"

#include "assetfile.h"
#include "matrix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// Next blank-separated token (space and newline; a tab is part of a token).
char *nextToken(char **cursor)
{
    char *p = *cursor;
    while (*p == ' ' || *p == '\n')
        p++;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char *start = p;
    while (*p != '\0' && *p != ' ' && *p != '\n')
        p++;
    if (*p != '\0')
        *p++ = '\0';
    *cursor = p;
    return start;
}

// The phi samples of one ring depend on the step only; their sines and cosines
// are the same for every sphere, so they are computed once per step.
struct RingCache {
    float step = 0;
    std::vector<float> cosphi, sinphi;
};

const RingCache &ringFor(float step)
{
    static RingCache cache;
    if (cache.step != step || cache.cosphi.empty()) {
        cache.step = step;
        cache.cosphi.clear();
        cache.sinphi.clear();
        for (float phi = -3.1415927f; (double)phi < kPi; phi += step) {
            cache.cosphi.push_back(cosf(phi));
            cache.sinphi.push_back(sinf(phi));
        }
    }
    return cache;
}

}  // namespace

// The capacities grow in fixed steps of 300 floats and 600 indices, but copying
// the arrays at every step makes a large molecule quadratic. The blocks behind
// the arrays last grown here are therefore allocated with room to spare, and
// a step that fits only raises vmax and imax.
namespace {
struct Spare {
    const void *v = nullptr, *n = nullptr, *c = nullptr, *i = nullptr;
    size_t vcap = 0, icap = 0;
} spare;
}  // namespace

int loadPDBStream(PDB *pdb, FILE *f, const char *name)
{
    ATOM *atoms = (ATOM *)malloc(PDB_MAX_ATOMS * sizeof(ATOM));
    if (!atoms)
        return -2;
    unsigned long count = 0;
    // One line and its newline; a longer line is refused rather than grown
    // into (a file of zero bytes would otherwise be one line of gigabytes).
    std::vector<char> buffer(kAssetMaxLine + 2);
    char *line = buffer.data();
    unsigned long lineno = 0;
    int result = 0;
    size_t n;
    // Past the cap, reading goes on only to tell whether another atom follows.
    bool more = false;
    // A mark before the first record would hide it.
    skipByteOrderMark(f);
    while (!more && (n = readPiece(f, line, buffer.size())) > 0) {
        lineno++;
        if (line[n - 1] != '\n' && n == buffer.size() - 1) {
            if (count == PDB_MAX_ATOMS)
                break;  // the kept atoms are whole; what follows them is not read
            warning(name, lineno, "line longer than %zu characters", kAssetMaxLine);
            result = -1;
            break;
        }
        if (strncmp(line, "ATOM", 4) != 0 && strncmp(line, "HETATM", 6) != 0)
            continue;
        // A kept record without its newline at the very end of the file is
        // where a cut file ends: its last number may be cut too.
        const bool cut = line[n - 1] != '\n';
        char *cursor = line;
        nextToken(&cursor);  // record name
        char *fields[5];
        int got = 0;
        while (got < 5 && (fields[got] = nextToken(&cursor)))
            got++;
        if (got < 5 && count == PDB_MAX_ATOMS)
            continue;  // past the cap only a whole atom record counts
        if (got < 5) {
            warning(name, lineno, "atom record cut short");
            result = -1;
            break;
        }
        // The fourth field is the chain identifier in a standard line.
        if (!strpbrk(fields[3], "DEF"))
            continue;
        if (count == PDB_MAX_ATOMS) {
            more = true;
            break;
        }
        char *xyz[3];
        int k = 0;
        while (k < 3 && (xyz[k] = nextToken(&cursor)))
            k++;
        if (k < 3) {
            warning(name, lineno, "atom record lacks its coordinates");
            result = -1;
            break;
        }
        if (cut) {
            warning(name, lineno, "the file ends inside this atom record; is it cut short?");
            result = -1;
            break;
        }
        float v[3];
        for (int i = 0; i < 3 && result == 0; i++) {
            NumberError error = parseNumber(xyz[i], &v[i]);
            if (error != NumberError::None) {
                reportNumber(name, lineno, xyz[i], xyz[i] + strlen(xyz[i]), error);
                result = -1;
            }
        }
        if (result != 0)
            break;
        atoms[count].px = v[0];
        atoms[count].py = v[1];
        atoms[count].pz = v[2];
        count++;
    }
    if (result == 0 && ferror(f)) {
        warning(name, 0, "read error");
        result = -1;
    }
    if (more)
        warning(name, 0, "more than %lu atoms of chains D, E or F; the first %lu are kept", PDB_MAX_ATOMS,
                PDB_MAX_ATOMS);
    if (result != 0) {
        free(atoms);
        return result;
    }
    pdb->atoms = atoms;
    pdb->atomnum = count;
    spare = Spare{};
    pdb->vertices = nullptr;
    pdb->normals = nullptr;
    pdb->colors = nullptr;
    pdb->indices = nullptr;
    pdb->vcount = pdb->ncount = pdb->ccount = 0;
    pdb->icount = 0;
    pdb->vmax = 0;
    pdb->imax = 0;
    return 0;
}

int loadPDB(PDB *pdb, const char *filename)
{
    FILE *f = openAsset(filename, kMaxMoleculeBytes);
    if (!f)
        return -1;
    int r = loadPDBStream(pdb, f, filename);
    fclose(f);
    return r;
}

void lazyRealloc(PDB *pdb)
{
    if (pdb->vmax > UINT_MAX - 300 || pdb->imax > UINT_MAX - 600)
        return;
    unsigned int vmax = pdb->vmax + 300;
    unsigned int imax = pdb->imax + 600;
    if (pdb->vertices && pdb->vertices == spare.v && pdb->normals == spare.n && pdb->colors == spare.c &&
        pdb->indices == spare.i && vmax <= spare.vcap && imax <= spare.icap) {
        pdb->vmax = vmax;
        pdb->imax = imax;
        return;
    }
    size_t vcap = std::max<size_t>(vmax, 2 * (size_t)pdb->vmax);
    size_t icap = std::max<size_t>(imax, 2 * (size_t)pdb->imax);
    // A failed step keeps the old arrays and capacities; generateSpheres then stops appending.
    GLfloat *v = (GLfloat *)realloc(pdb->vertices, vcap * sizeof(GLfloat));
    if (v)
        pdb->vertices = v;
    GLfloat *n = (GLfloat *)realloc(pdb->normals, vcap * sizeof(GLfloat));
    if (n)
        pdb->normals = n;
    GLfloat *c = (GLfloat *)realloc(pdb->colors, vcap * sizeof(GLfloat));
    if (c)
        pdb->colors = c;
    GLuint *i = (GLuint *)realloc(pdb->indices, icap * sizeof(GLuint));
    if (i)
        pdb->indices = i;
    if (v && n && c && i) {
        pdb->vmax = vmax;
        pdb->imax = imax;
        spare = Spare{v, n, c, i, vcap, icap};
    } else {
        spare = Spare{};
    }
}

void generateSpheres(PDB *pdb, float posx, float posy, float posz, float r, float step)
{
    // A step that does not advance the angles would never end.
    if (!(step > 0) || !std::isfinite(step))
        return;
    const RingCache &ring = ringFor(step);
    const unsigned int S = (unsigned int)(2.0 * kPi / step);
    for (float theta = 0; (double)theta < kPi; theta += step) {
        const float st = sinf(theta), ct = cosf(theta);
        const bool emits = (double)theta < kPi - (double)step;
        for (size_t k = 0; k < ring.cosphi.size(); k++) {
            if (pdb->vcount + 3 > pdb->vmax || pdb->icount + 6 > pdb->imax)
                return;  // the arrays could not grow
            const float cp = ring.cosphi[k], sp = ring.sinphi[k];
            GLfloat *v = pdb->vertices + pdb->vcount;
            v[0] = cp * (st * r) + posx;
            v[1] = sp * (st * r) + posy;
            v[2] = ct * r + posz;
            pdb->vcount += 3;
            GLfloat *c = pdb->colors + pdb->ccount;
            c[0] = c[1] = c[2] = 1.0f;
            pdb->ccount += 3;
            GLfloat *n = pdb->normals + pdb->ncount;
            n[0] = cp * st;
            n[1] = sp * st;
            n[2] = ct;
            pdb->ncount += 3;
            if (emits) {
                GLuint base = pdb->vcount / 3 - 1;
                GLuint *ix = pdb->indices + pdb->icount;
                ix[0] = base;
                ix[1] = base + 1;
                ix[2] = base + 1 + S;
                ix[3] = base;
                ix[4] = base + 1 + S;
                ix[5] = base + S;
                pdb->icount += 6;
            }
            if (pdb->vmax < pdb->vcount + 1)
                lazyRealloc(pdb);
        }
    }
}

// A whole molecule's arrays are tens of megabytes written once; on small
// pages most of that time goes to page faults. The new block is a plain
// malloc block (free() releases it) aligned and advised for huge pages; the
// bytes in use move over and the old block is released.
static void *growHuge(void *old, size_t usedBytes, size_t bytes)
{
    constexpr size_t kHugePage = 2 << 20;
    void *p = nullptr;
    if (posix_memalign(&p, kHugePage, bytes) != 0)
        return nullptr;
    madvise(p, bytes & ~(size_t)4095, MADV_HUGEPAGE);
    if (old) {
        memcpy(p, old, usedBytes);
        free(old);
    }
    return p;
}

// Gives the arrays room for `points` more points at once, without changing vmax
// or imax: the fixed steps that follow then only raise the capacities.
static void reserveSpare(PDB *pdb, size_t points)
{
    size_t vcap = (size_t)pdb->vcount + 3 * points + 300;
    size_t icap = (size_t)pdb->icount + 6 * points + 600;
    if (vcap > UINT_MAX || icap > UINT_MAX || vcap <= pdb->vmax || icap <= pdb->imax)
        return;
    GLfloat *v = (GLfloat *)growHuge(pdb->vertices, pdb->vcount * sizeof(GLfloat), vcap * sizeof(GLfloat));
    if (v)
        pdb->vertices = v;
    GLfloat *n = (GLfloat *)growHuge(pdb->normals, pdb->ncount * sizeof(GLfloat), vcap * sizeof(GLfloat));
    if (n)
        pdb->normals = n;
    GLfloat *c = (GLfloat *)growHuge(pdb->colors, pdb->ccount * sizeof(GLfloat), vcap * sizeof(GLfloat));
    if (c)
        pdb->colors = c;
    GLuint *i = (GLuint *)growHuge(pdb->indices, pdb->icount * sizeof(GLuint), icap * sizeof(GLuint));
    if (i)
        pdb->indices = i;
    // On failure the arrays keep at least vmax and imax entries, and the steps reallocate.
    spare = (v && n && c && i) ? Spare{v, n, c, i, vcap, icap} : Spare{};
}

// The bound of each run of triangles, from the vertices its indices name.
static void boundChunks(PDB *pdb)
{
    const unsigned int most = sizeof(pdb->chunkbounds) / sizeof(pdb->chunkbounds[0]);
    pdb->chunkcount = pdb->chunkedindices = 0;
    // Planes of an earlier mesh are made again at the next draw.
    free(pdb->planes);
    free(pdb->frontindices);
    pdb->planes = nullptr;
    pdb->frontindices = nullptr;
    if (pdb->icount == 0 || (pdb->icount + kPDBChunkIndices - 1) / kPDBChunkIndices > most)
        return;
    std::vector<float> points;
    for (unsigned int first = 0; first < pdb->icount; first += kPDBChunkIndices) {
        const unsigned int end = std::min(pdb->icount, first + kPDBChunkIndices);
        points.clear();
        for (unsigned int k = first; k < end; k++) {
            const unsigned int v = pdb->indices[k];
            if (3 * (size_t)v + 2 >= pdb->vcount) {
                pdb->chunkcount = 0;  // not a mesh of this loader's: no claims
                return;
            }
            points.insert(points.end(), pdb->vertices + 3 * v, pdb->vertices + 3 * v + 3);
        }
        float *b = pdb->chunkbounds[pdb->chunkcount++];
        boundingSphere(points.data(), (unsigned int)(points.size() / 3), b, &b[3]);
    }
    pdb->chunkedindices = pdb->icount;
}

void buildPDBMesh(PDB *pdb)
{
    lazyRealloc(pdb);
    reserveSpare(pdb, (size_t)pdb->atomnum * 91);
    for (unsigned long i = 0; i < pdb->atomnum; i++)
        generateSpheres(pdb, pdb->atoms[i].px, pdb->atoms[i].py, pdb->atoms[i].pz, 1.0f, 0.5f);
    boundChunks(pdb);
}

void generateMesh(PDB *pdb)
{
    buildPDBMesh(pdb);
    uploadPDBMesh(pdb);
}

void uploadPDBMesh(PDB *pdb)
{
    pdb->frontbuffer = 0;  // made at the next draw of front faces
    glGenVertexArrays(1, &pdb->vao);
    glBindVertexArray(pdb->vao);
    glGenBuffers(4, pdb->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, pdb->vbo[0]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)pdb->vcount * sizeof(GLfloat), pdb->vertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, pdb->vbo[1]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)pdb->ncount * sizeof(GLfloat), pdb->normals, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, pdb->vbo[2]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)pdb->ccount * sizeof(GLfloat), pdb->colors, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pdb->vbo[3]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)pdb->icount * sizeof(GLuint), pdb->indices, GL_STATIC_DRAW);
    glBindVertexArray(0);
}

void drawPDB(const PDB &pdb)
{
    glBindVertexArray(pdb.vao);
    glDrawElements(GL_TRIANGLES, (GLsizei)pdb.icount, GL_UNSIGNED_INT, (void *)0);
}

// The planes of the bounded triangles: for (a, b, c) the unit normal of
// (c - a) x (b - a), towards the eye where the triangle shows clockwise, and
// its offset. Degenerate triangles get a zero normal (never left out).
static bool makePlanes(PDB &pdb)
{
    if (pdb.planes)
        return true;
    const unsigned int triangles = pdb.chunkedindices / 3;
    pdb.planes = (float *)malloc((4 * (size_t)triangles + 1) * sizeof(float));
    pdb.frontindices = (GLuint *)malloc(((size_t)pdb.chunkedindices + 1) * sizeof(GLuint));
    if (!pdb.planes || !pdb.frontindices) {
        free(pdb.planes);
        free(pdb.frontindices);
        pdb.planes = nullptr;
        pdb.frontindices = nullptr;
        return false;
    }
    for (unsigned int t = 0; t < triangles; t++) {
        const GLfloat *v[3];
        for (int k = 0; k < 3; k++)
            v[k] = pdb.vertices + 3 * (size_t)pdb.indices[3 * t + k];
        const double e1[3] = {(double)v[2][0] - v[0][0], (double)v[2][1] - v[0][1], (double)v[2][2] - v[0][2]};
        const double e2[3] = {(double)v[1][0] - v[0][0], (double)v[1][1] - v[0][1], (double)v[1][2] - v[0][2]};
        double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        float *p = pdb.planes + 4 * (size_t)t;
        if (!(len > 1e-12)) {
            p[0] = p[1] = p[2] = p[3] = 0.0f;
            continue;
        }
        for (int j = 0; j < 3; j++)
            n[j] /= len;
        for (int j = 0; j < 3; j++)
            p[j] = (float)n[j];
        p[3] = (float)(p[0] * (double)v[0][0] + p[1] * (double)v[0][1] + p[2] * (double)v[0][2]);
    }
    return true;
}

void drawPDBInView(PDB &pdb, const float *perspective, const float *modelview, bool frontOnly)
{
    if (pdb.chunkcount == 0) {
        drawPDB(pdb);
        return;
    }
    glBindVertexArray(pdb.vao);
    const unsigned int chunked = std::min(pdb.chunkedindices, pdb.icount);
    // The eye in model space, for a rigid model-view (else no faces are left out).
    double eye[3] = {0, 0, 0};
    bool rigid = modelview[3] == 0.0f && modelview[7] == 0.0f && modelview[11] == 0.0f && modelview[15] == 1.0f;
    for (int a = 0; a < 3 && rigid; a++)
        for (int b = 0; b < 3; b++) {
            double dot = 0.0;
            for (int i = 0; i < 3; i++)
                dot += (double)modelview[4 * a + i] * modelview[4 * b + i];
            rigid = rigid && std::fabs(dot - (a == b ? 1.0 : 0.0)) < 1e-4;
        }
    for (int a = 0; a < 3; a++)
        for (int i = 0; i < 3; i++)
            eye[a] -= (double)modelview[4 * a + i] * modelview[12 + i];
    if (frontOnly && rigid && chunked == pdb.icount && makePlanes(pdb)) {
        unsigned int kept = 0;
        for (unsigned int c = 0; c < pdb.chunkcount && c * kPDBChunkIndices < chunked; c++) {
            const float *b = pdb.chunkbounds[c];
            if (sphereOutsideView(perspective, modelview, b, b[3]))
                continue;
            // The farthest the eye can be from a point of the run.
            const double dx = eye[0] - b[0], dy = eye[1] - b[1], dz = eye[2] - b[2];
            const double reach = std::sqrt(dx * dx + dy * dy + dz * dz) + b[3];
            // Facing away by more than a hundredth of the distance (and a
            // thousandth of an atom's radius): the GL's rounding cannot turn
            // such a triangle round, so it would cull it.
            const double margin = 1e-2 * reach + 1e-3;
            const unsigned int end = std::min(chunked, (c + 1) * kPDBChunkIndices);
            for (unsigned int k = c * kPDBChunkIndices; k + 2 < end; k += 3) {
                const float *p = pdb.planes + 4 * (size_t)(k / 3);
                const double side = p[0] * eye[0] + p[1] * eye[1] + p[2] * eye[2] - p[3];
                if (side < -margin)
                    continue;
                pdb.frontindices[kept++] = pdb.indices[k];
                pdb.frontindices[kept++] = pdb.indices[k + 1];
                pdb.frontindices[kept++] = pdb.indices[k + 2];
            }
        }
        if (!pdb.frontbuffer)
            glGenBuffers(1, &pdb.frontbuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pdb.frontbuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)kept * sizeof(GLuint), pdb.frontindices, GL_STREAM_DRAW);
        if (kept > 0)
            glDrawElements(GL_TRIANGLES, (GLsizei)kept, GL_UNSIGNED_INT, (void *)0);
        // The vertex array keeps its own indices for every other draw.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pdb.vbo[3]);
        return;
    }
    // Neighbouring runs in view go in one draw.
    unsigned int from = 0, to = 0;
    auto flush = [&] {
        if (to > from)
            glDrawElements(GL_TRIANGLES, (GLsizei)(to - from), GL_UNSIGNED_INT, (void *)((size_t)from * sizeof(GLuint)));
    };
    for (unsigned int c = 0; c < pdb.chunkcount && c * kPDBChunkIndices < chunked; c++) {
        const unsigned int first = c * kPDBChunkIndices, end = std::min(chunked, first + kPDBChunkIndices);
        if (sphereOutsideView(perspective, modelview, pdb.chunkbounds[c], pdb.chunkbounds[c][3])) {
            flush();
            from = to = end;
        } else {
            to = end;
        }
    }
    to = pdb.icount;
    flush();
}

void freePDB(PDB *pdb)
{
    pdb->atomnum = 0;
    free(pdb->atoms);
    pdb->atoms = nullptr;
    if (pdb->vbo[0])
        glDeleteBuffers(4, pdb->vbo);
    if (pdb->vao)
        glDeleteVertexArrays(1, &pdb->vao);
    for (GLuint &b : pdb->vbo)
        b = 0;
    pdb->vao = 0;
    // Nothing reads the CPU copy after the upload; release it with the rest.
    spare = Spare{};
    free(pdb->vertices);
    free(pdb->normals);
    free(pdb->colors);
    free(pdb->indices);
    pdb->vertices = pdb->normals = pdb->colors = nullptr;
    pdb->indices = nullptr;
    pdb->vcount = pdb->ncount = pdb->ccount = pdb->icount = 0;
    pdb->vmax = pdb->imax = 0;
    pdb->chunkcount = pdb->chunkedindices = 0;
    free(pdb->planes);
    free(pdb->frontindices);
    pdb->planes = nullptr;
    pdb->frontindices = nullptr;
    if (pdb->frontbuffer)
        glDeleteBuffers(1, &pdb->frontbuffer);
    pdb->frontbuffer = 0;
}
