/*
 * Loads a bone's end points and weighted vertices from text, takes their rest positions from a
 * mesh and moves the mesh vertices under a matrix. The order is load, fillBoneVertex,
 * recalculateVertex: loading leaves the rest positions at zero, and posing starts from them.
 * Posing reads the rest position from the bone and not from the mesh, so repeated calls do not add
 * up. The bone owns its vertex array, which addVertex grows and clearVertices or deleteBone frees.
 */
#include "bone.h"

#include "assetfile.h"

#include "matrix.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// 98 characters, the newline and the terminator; longer lines come in pieces.
constexpr int kLineBuffer = 100;

// Keeps the head and tail. The null pointer and zero count let addVertex start again, since
// realloc of null allocates.
void clearVertices(Bone *b)
{
    free(b->verts);
    b->verts = nullptr;
    b->vertnum = 0;
}

bool isBlank(const char *s)
{
    for (; *s; s++)
        if (*s != ' ' && *s != '\n' && *s != '\r')
            return false;
    return true;
}

}  // namespace

// The caller owns the result and releases it with deleteBone; null means the allocation failed.
Bone *createBone(float hx, float hy, float hz, float tx, float ty, float tz)
{
    Bone *b = (Bone *)malloc(sizeof(Bone));
    if (!b)
        return nullptr;
    b->headx = hx;
    b->heady = hy;
    b->headz = hz;
    b->tailx = tx;
    b->taily = ty;
    b->tailz = tz;
    b->vertnum = 0;
    b->verts = nullptr;
    return b;
}

void deleteBone(Bone *b)
{
    if (!b)
        return;
    if (b->verts)
        free(b->verts);
    free(b);
}

int addVertex(Bone *b, VertexVector v)
{
    // One more would wrap the count to 0.
    if (b->vertnum == UINT_MAX)
        return 0;
    // The result goes to its own pointer because a failed realloc leaves the old array alive and
    // still owned by the bone.
    VertexVector *grown = (VertexVector *)realloc(b->verts, ((size_t)b->vertnum + 1) * sizeof(VertexVector));
    if (!grown)
        return 0;
    grown[b->vertnum] = v;
    b->verts = grown;
    b->vertnum++;
    return 1;
}

// Appends to the vertices the bone already has. A refused line drops them all, the earlier ones
// included. The stream stays open for the caller to close.
int loadVertexWeightStream(Bone *b, FILE *f, const char *name)
{
    char line[kLineBuffer];
    LineCounter counter;
    bool first = true;
    size_t raw;
    skipByteOrderMark(f);
    while ((raw = readPiece(f, line, sizeof line)) > 0) {
        if (!counter.add(line, raw, sizeof line)) {
            warning(name, counter.line, "line longer than %zu characters", kAssetMaxLine);
            clearVertices(b);
            return -1;
        }
        const unsigned long lineno = counter.line;
        const char *note = counter.pieceNote();
        // The last piece of the file without its newline: a cut file ends so,
        // and its last number may be cut too.
        if (counter.atStart == false && raw < sizeof line - 1 && !isBlank(line)) {
            warning(name, lineno, "the file ends inside this line; is it cut short?");
            clearVertices(b);
            return -1;
        }
        char *save = nullptr;
        if (first) {
            first = false;
            // A label, then head x y z and tail x y z.
            const char *label = strtok_r(line, " ", &save);
            float v[6];
            bool ok = label != nullptr;
            for (int i = 0; ok && i < 6; i++) {
                // A short line such as "a 1 2" gives a null token at the third number and gets the
                // general message below.
                const char *tok = strtok_r(nullptr, i < 5 ? " " : " \n", &save);
                NumberError error = tok ? parseNumber(tok, &v[i]) : NumberError::NotANumber;
                // Text that is no number at all falls through to the general message; the other
                // errors name the token.
                if (tok && error != NumberError::None && error != NumberError::NotANumber) {
                    reportNumber(name, lineno, tok, tok + strlen(tok), error, note);
                    clearVertices(b);
                    return -1;
                }
                ok = error == NumberError::None;
            }
            if (!ok) {
                warning(name, lineno, "first line needs a label and six numbers%s", note);
                clearVertices(b);
                return -1;
            }
            // Stored only once all six numbers have parsed, so a bad first line leaves the old end
            // points.
            b->headx = v[0];
            b->heady = v[1];
            b->headz = v[2];
            b->tailx = v[3];
            b->taily = v[4];
            b->tailz = v[5];
            continue;
        }
        // An empty line (a trailing newline, say) names no vertex.
        if (isBlank(line))
            continue;
        const char *itok = strtok_r(line, " ", &save);
        const char *wtok = strtok_r(nullptr, "\n ", &save);
        char *end = nullptr;
        // A successful strtol does not reset errno, and an old ERANGE would make the range test
        // below refuse a good index.
        errno = 0;
        long index = itok ? strtol(itok, &end, 10) : 0;
        float weight = 0;
        NumberError error = wtok ? parseNumber(wtok, &weight) : NumberError::NotANumber;
        if (!itok || end == itok || !wtok || error == NumberError::NotANumber) {
            warning(name, lineno, "expected a vertex index and a weight%s", note);
            clearVertices(b);
            return -1;
        }
        // "3.5" stops at the point and is refused here instead of being read as 3.
        if (*end != '\0' && *end != '\r') {
            warning(name, lineno, "vertex index \"%.40s\" is not a whole number%s", itok, note);
            clearVertices(b);
            return -1;
        }
        // Keeps 3 * index + 3 within a 32-bit unsigned int: the largest index allowed, 1431655764,
        // gives exactly 4294967295.
        if (index < 0 || index > (long)(UINT_MAX / 3 - 1) || errno == ERANGE) {
            warning(name, lineno, "vertex index %ld out of range%s", index, note);
            clearVertices(b);
            return -1;
        }
        if (error != NumberError::None) {
            reportNumber(name, lineno, wtok, wtok + strlen(wtok), error, note);
            clearVertices(b);
            return -1;
        }
        VertexVector v = {0, 0, 0, weight, (unsigned int)index};
        addVertex(b, v);
        counter.markPiece();
    }
    // readPiece returns 0 both at the end of the file and on a failed read; ferror tells them
    // apart.
    if (ferror(f)) {
        warning(name, 0, "read error");
        clearVertices(b);
        return -1;
    }
    if (first) {
        warning(name, 0, "empty file");
        return -1;
    }
    counter.sayPieces(name);
    return 0;
}

// A file that cannot be opened also drops the vertices the bone already had; openAsset has printed
// the reason by then.
void loadVertexWeight(Bone *b, const char *filename)
{
    FILE *f = openAsset(filename, kMaxTableBytes);
    if (!f) {
        clearVertices(b);
        return;
    }
    loadVertexWeightStream(b, f, filename);
    fclose(f);
}

// Checks no index: each must lie within vbo. The overload with vcount checks first.
void fillBoneVertex(Bone *b, const float *vbo)
{
    for (unsigned int k = 0; k < b->vertnum; k++) {
        VertexVector &v = b->verts[k];
        size_t i = v.index;
        v.dx = vbo[3 * i];
        v.dy = (float)(vbo[3 * i + 1] - 0.01);
        v.dz = vbo[3 * i + 2];
    }
}

void fillBoneVertex(Bone *b, const float *vbo, unsigned int vcount)
{
    for (unsigned int k = 0; k < b->vertnum; k++) {
        // vcount counts floats, so 30 floats allow index 9 (9 * 3 + 3 = 30) but not 10. All
        // indices are checked before the first copy, so the bone is filled whole or emptied.
        if ((size_t)b->verts[k].index * 3 + 3 > vcount) {
            warning("bone", 0, "vertex %u lies beyond the mesh's %u vertices", b->verts[k].index, vcount / 3);
            clearVertices(b);
            return;
        }
    }
    fillBoneVertex(b, vbo);
}

void recalculateVertex(Bone *b, float *vbo, const float *matrix)
{
    float locmatrix[16], resmatrix[16];
    translate(locmatrix, b->tailx, b->taily, b->tailz);
    matrixMultiply4x4(matrix, locmatrix, resmatrix);
    for (unsigned int k = 0; k < b->vertnum; k++) {
        const VertexVector &v = b->verts[k];
        const size_t p = 3 * (size_t)v.index;
        const float d[3] = {v.dx, v.dy, v.dz};
        float moved[3];
        for (int j = 0; j < 3; j++)
            moved[j] = resmatrix[4 * j + 3] +
                       ((resmatrix[4 * j] * v.dx + resmatrix[4 * j + 1] * v.dy) + resmatrix[4 * j + 2] * v.dz);
        // Weight 0 still moves a vertex nine tenths of the way: from rest 2 towards 4 it lands at
        // 3.8. From about 0.1 up it moves fully.
        float w = (float)(v.weight + 0.9);
        if (w > 1)
            w = 1;
        for (int j = 0; j < 3; j++)
            vbo[p + j] = (moved[j] - d[j]) * w + d[j];
    }
}
