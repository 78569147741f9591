#include "mesh3d.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <vector>

namespace {

// 198 characters, the newline and the terminator; longer lines come in pieces.
constexpr int kLineBuffer = 200;

// Lines are read in pieces of at most 199 characters, each ending after its
// newline if it has one; a longer line continues in the next piece.
constexpr size_t kPiece = kLineBuffer - 1;

// Hands out the pieces of a stream from one reused block, so the text is
// copied once and no per-line library call is made.
class PieceReader {
public:
    explicit PieceReader(FILE *f) : f_(f), buf_(1 << 16) {}

    bool next(const char **piece, size_t *len)
    {
        if (end_ - pos_ < kPiece && !eof_)
            refill();
        if (pos_ == end_)
            return false;
        const char *s = buf_.data() + pos_;
        size_t avail = std::min(end_ - pos_, kPiece);
        const char *nl = (const char *)memchr(s, '\n', avail);
        size_t n = nl ? (size_t)(nl - s) + 1 : avail;
        *piece = s;
        *len = n;
        pos_ += n;
        return true;
    }

private:
    void refill()
    {
        memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        size_t want = buf_.size() - end_;
        size_t got = fread(buf_.data() + end_, 1, want, f_);
        end_ += got;
        if (got < want)
            eof_ = true;  // end of file or a read error; the caller asks ferror
    }

    FILE *f_;
    std::vector<char> buf_;
    size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
};

// Page faults dominate the cost of reading a large file into fresh memory.
// The per-line lists of a large file therefore live in anonymous mappings
// that grow in place (mremap moves pages, it does not copy them) and are
// backed by huge pages; small files keep ordinary vectors' cost.
constexpr size_t kLargeFile = 1 << 20;
constexpr size_t kHugePage = 2 << 20;

template <typename T>
class Scratch {
public:
    explicit Scratch(bool huge) : huge_(huge) {}
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch()
    {
        if (p_)
            munmap(p_, bytes_);
    }
    void push_back(const T &v)
    {
        if (n_ == cap_)
            grow();
        p_[n_++] = v;
    }
    T *data() { return p_; }
    size_t size() const { return n_; }
    T &operator[](size_t i) { return p_[i]; }

private:
    void grow()
    {
        size_t nb = bytes_ ? 2 * bytes_ : (huge_ ? kHugePage : 64 * 1024);
        void *q = p_ ? mremap(p_, bytes_, nb, MREMAP_MAYMOVE)
                     : mmap(nullptr, nb, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (q == MAP_FAILED)
            throw std::bad_alloc();
        if (huge_)
            madvise(q, nb, MADV_HUGEPAGE);
        p_ = (T *)q;
        bytes_ = nb;
        cap_ = nb / sizeof(T);
    }
    bool huge_;
    T *p_ = nullptr;
    size_t n_ = 0, cap_ = 0, bytes_ = 0;
};

inline bool isSeparator(char c)
{
    return c == ' ' || c == '\n';
}

// Next token of [*cursor, end): runs of spaces and newlines separate tokens (a
// tab does not). False when none is left.
bool nextToken(const char **cursor, const char *end, const char **tb, const char **te)
{
    const char *p = *cursor;
    while (p < end && isSeparator(*p))
        p++;
    if (p == end) {
        *cursor = p;
        return false;
    }
    *tb = p;
    while (p < end && !isSeparator(*p))
        p++;
    *te = p;
    *cursor = p;
    return true;
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The token as strtod reads it, converted to float as atof's result would be;
// false when nothing converts. Plain decimals take the exact from_chars path;
// whatever else strtod accepts (leading blanks or '+', hex, inf, nan, out of
// range) goes to strtod itself.
bool readNumber(const char *b, const char *e, float *out)
{
    const char *s = b;
    if (s < e && *s == '-')
        s++;
    if (s < e && (isDigit(*s) || *s == '.')) {
        double d;
        std::from_chars_result r = std::from_chars(b, e, d);
        if (r.ec == std::errc() && (r.ptr == e || (*r.ptr != 'x' && *r.ptr != 'X'))) {
            *out = (float)d;
            return true;
        }
    }
    char buf[kLineBuffer];
    size_t n = std::min((size_t)(e - b), sizeof buf - 1);
    memcpy(buf, b, n);
    buf[n] = '\0';
    char *stop;
    *out = (float)strtod(buf, &stop);
    return stop != buf;
}

// Reads up to n numbers after the tag; false when a number is missing or does
// not start like one. Missing numbers are left at 0.
bool readFloats(const char *line, const char *end, float *out, int n)
{
    const char *cursor = line, *tb, *te;
    nextToken(&cursor, end, &tb, &te);  // the tag
    bool ok = true;
    for (int i = 0; i < n; i++) {
        out[i] = 0;
        if (!nextToken(&cursor, end, &tb, &te)) {
            ok = false;
            continue;
        }
        if (!readNumber(tb, te, &out[i]))
            ok = false;
    }
    return ok;
}

enum class FaceError { None, FewCorners, BadNumber };

// One index field as atoi reads it; a negative or oversized number is refused
// (relative indices are not part of the subset).
bool readIndexField(const char *s, size_t len, unsigned int *out)
{
    // Up to nine plain digits cannot overflow and read the same as strtol.
    size_t k = 0;
    unsigned int v = 0;
    while (k < len && k < 10 && isDigit(s[k]))
        v = v * 10 + (unsigned)(s[k++] - '0');
    if (k > 0 && k < 10) {
        *out = v;
        return true;
    }
    char buf[32];
    if (len >= sizeof buf)
        len = sizeof buf - 1;
    memcpy(buf, s, len);
    buf[len] = '\0';
    char *end;
    long lv = strtol(buf, &end, 10);
    if (lv < 0 || lv > (long)UINT_MAX)
        return false;
    *out = (unsigned int)lv;
    return true;
}

FaceError readFace(const char *line, const char *end, Index *idx)
{
    memset(idx, 0, sizeof *idx);
    const char *cursor = line, *tb, *te;
    nextToken(&cursor, end, &tb, &te);
    for (int corner = 0; corner < 3; corner++) {
        if (!nextToken(&cursor, end, &tb, &te))
            return FaceError::FewCorners;
        // Fields split at each "/", empty fields kept.
        unsigned int *slots[3] = {&idx->vertices[corner], &idx->texcoords[corner], &idx->normals[corner]};
        const char *field = tb;
        for (int f = 0; f < 3; f++) {
            const char *slash = (const char *)memchr(field, '/', (size_t)(te - field));
            size_t len = slash ? (size_t)(slash - field) : (size_t)(te - field);
            if (!readIndexField(field, len, slots[f]))
                return FaceError::BadNumber;
            if (!slash)
                break;
            field = slash + 1;
        }
    }
    return FaceError::None;
}

template <typename T>
void appendOne(T **list, unsigned int *count, const T &item)
{
    // The list grows by exactly one element per line, as its callers expect.
    T *grown = (T *)realloc(*list, ((size_t)*count + 1) * sizeof(T));
    if (!grown)
        return;
    grown[*count] = item;
    *list = grown;
    *count += 1;
}

}  // namespace

void addVertices(char *line, VertexCoord **vertices, unsigned int *count)
{
    float xyz[3];
    readFloats(line, line + strlen(line), xyz, 3);
    appendOne(vertices, count, VertexCoord{xyz[0], xyz[1], xyz[2]});
}

void addTexCoords(char *line, TexCoord **texcoords, unsigned int *count)
{
    float uv[2];
    readFloats(line, line + strlen(line), uv, 2);
    appendOne(texcoords, count, TexCoord{uv[0], uv[1]});
}

void addIndices(char *line, Index **indices, unsigned int *count)
{
    Index idx;
    readFace(line, line + strlen(line), &idx);
    appendOne(indices, count, idx);
}

Mesh3D *buildMesh(Index *indices, unsigned int icount, VertexCoord *vertices, unsigned int vcount,
                  VertexCoord *normals, unsigned int ncount, TexCoord *texcoords, unsigned int tcount)
{
    // Counts of floats must fit the record's unsigned fields.
    if (vcount > UINT_MAX / 4 || icount > UINT_MAX / 3)
        return nullptr;
    for (unsigned int f = 0; f < icount; f++) {
        for (int c = 0; c < 3; c++) {
            const Index &ix = indices[f];
            if (ix.vertices[c] < 1 || ix.vertices[c] > vcount)
                return nullptr;
            if (ncount > 0 && (ix.normals[c] < 1 || ix.normals[c] > ncount))
                return nullptr;
            if (tcount > 0 && (ix.texcoords[c] < 1 || ix.texcoords[c] > tcount))
                return nullptr;
        }
    }

    Mesh3D *mesh = (Mesh3D *)calloc(1, sizeof(Mesh3D));
    if (!mesh)
        return nullptr;
    size_t p = vcount;
    mesh->vertices = (GLfloat *)malloc((3 * p + 1) * sizeof(GLfloat));
    mesh->normals = (GLfloat *)calloc(3 * p + 1, sizeof(GLfloat));
    mesh->colors = (GLfloat *)malloc((4 * p + 1) * sizeof(GLfloat));
    mesh->texcoords = (GLfloat *)calloc(2 * p + 1, sizeof(GLfloat));
    mesh->indices = (GLuint *)malloc((3 * (size_t)icount + 1) * sizeof(GLuint));
    if (!mesh->vertices || !mesh->normals || !mesh->colors || !mesh->texcoords || !mesh->indices) {
        free(mesh->vertices);
        free(mesh->normals);
        free(mesh->colors);
        free(mesh->texcoords);
        free(mesh->indices);
        free(mesh);
        return nullptr;
    }
    mesh->vcount = 3 * vcount;
    mesh->ncount = 3 * vcount;
    mesh->ccount = 4 * vcount;
    mesh->tcount = 2 * vcount;
    mesh->icount = 3 * icount;

    for (size_t i = 0; i < p; i++) {
        mesh->vertices[3 * i] = vertices[i].x;
        mesh->vertices[3 * i + 1] = vertices[i].y;
        mesh->vertices[3 * i + 2] = vertices[i].z;
        mesh->colors[4 * i] = 0.6f;
        mesh->colors[4 * i + 1] = 0.6f;
        mesh->colors[4 * i + 2] = 0.6f;
        mesh->colors[4 * i + 3] = 1.0f;
    }
    // Positions are the one index space: a position shared by corners with
    // different normals or texture coordinates keeps the last corner's.
    for (unsigned int f = 0; f < icount; f++) {
        for (int c = 0; c < 3; c++) {
            unsigned int pos = indices[f].vertices[c] - 1;
            mesh->indices[3 * (size_t)f + c] = pos;
            if (ncount > 0) {
                const VertexCoord &n = normals[indices[f].normals[c] - 1];
                mesh->normals[3 * (size_t)pos] = n.x;
                mesh->normals[3 * (size_t)pos + 1] = n.y;
                mesh->normals[3 * (size_t)pos + 2] = n.z;
            }
            if (tcount > 0) {
                const TexCoord &t = texcoords[indices[f].texcoords[c] - 1];
                mesh->texcoords[2 * (size_t)pos] = t.u;
                mesh->texcoords[2 * (size_t)pos + 1] = t.v;
            }
        }
    }
    return mesh;
}

Mesh3D *parseOBJStream(FILE *f, const char *name)
{
    struct stat st;
    const bool large = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && (size_t)st.st_size >= kLargeFile;
    Scratch<VertexCoord> positions(large), normals(large);
    Scratch<TexCoord> texcoords(large);
    Scratch<Index> faces(large);
    Scratch<unsigned long> faceLines(large);  // for messages about out-of-range numbers

    PieceReader reader(f);
    const char *piece;
    size_t plen;
    unsigned long lineno = 0;
    bool atLineStart = true;
    bool sawAnything = false;
    while (reader.next(&piece, &plen)) {
        sawAnything = true;
        if (atLineStart)
            lineno++;
        // A zero byte ends the line's text, as it would for a C string.
        const char *nul = (const char *)memchr(piece, '\0', plen);
        size_t len = nul ? (size_t)(nul - piece) : plen;
        atLineStart = len > 0 && piece[len - 1] == '\n';
        const char c0 = len > 0 ? piece[0] : '\0', c1 = len > 1 ? piece[1] : '\0';
        const char *end = piece + len;
        if (c0 == 'v' && (c1 == ' ' || c1 == 'n')) {
            float xyz[3];
            if (!readFloats(piece, end, xyz, 3)) {
                fprintf(stderr, "%s:%lu: %s line needs three numbers\n", name, lineno,
                        c1 == 'n' ? "normal" : "position");
                return nullptr;
            }
            (c1 == 'n' ? normals : positions).push_back(VertexCoord{xyz[0], xyz[1], xyz[2]});
        } else if (c0 == 'v' && c1 == 't') {
            float uv[2];
            if (!readFloats(piece, end, uv, 2)) {
                fprintf(stderr, "%s:%lu: texture coordinate line needs two numbers\n", name, lineno);
                return nullptr;
            }
            texcoords.push_back(TexCoord{uv[0], uv[1]});
        } else if (c0 == 'f' && c1 == ' ') {
            Index idx;
            FaceError e = readFace(piece, end, &idx);
            if (e == FaceError::FewCorners) {
                fprintf(stderr, "%s:%lu: face has fewer than three corners\n", name, lineno);
                return nullptr;
            }
            if (e == FaceError::BadNumber) {
                fprintf(stderr, "%s:%lu: face number negative or too large\n", name, lineno);
                return nullptr;
            }
            faces.push_back(idx);
            faceLines.push_back(lineno);
        }
    }
    if (ferror(f)) {
        fprintf(stderr, "%s: read error\n", name);
        return nullptr;
    }
    if (!sawAnything) {
        fprintf(stderr, "%s: empty file\n", name);
        return nullptr;
    }
    if (positions.size() > UINT_MAX / 4 || faces.size() > UINT_MAX / 3) {
        fprintf(stderr, "%s: too many elements\n", name);
        return nullptr;
    }

    // The mesh is built only after the whole file is read, so numbers are checked here.
    const size_t np = positions.size(), nn = normals.size(), nt = texcoords.size();
    for (size_t i = 0; i < faces.size(); i++) {
        for (int c = 0; c < 3; c++) {
            const Index &ix = faces[i];
            const char *what = nullptr;
            unsigned long value = 0, have = 0;
            if (ix.vertices[c] < 1 || ix.vertices[c] > np) {
                what = "position";
                value = ix.vertices[c];
                have = np;
            } else if (nn > 0 && (ix.normals[c] < 1 || ix.normals[c] > nn)) {
                what = "normal";
                value = ix.normals[c];
                have = nn;
            } else if (nt > 0 && (ix.texcoords[c] < 1 || ix.texcoords[c] > nt)) {
                what = "texture coordinate";
                value = ix.texcoords[c];
                have = nt;
            }
            if (what) {
                if (value == 0)
                    fprintf(stderr, "%s:%lu: face corner %d lacks a %s number\n", name, faceLines[i],
                            c + 1, what);
                else
                    fprintf(stderr, "%s:%lu: face refers to %s %lu of %lu\n", name, faceLines[i], what,
                            value, have);
                return nullptr;
            }
        }
    }

    Mesh3D *mesh = buildMesh(faces.data(), (unsigned int)faces.size(), positions.data(),
                             (unsigned int)np, normals.data(), (unsigned int)nn, texcoords.data(),
                             (unsigned int)nt);
    if (!mesh)
        fprintf(stderr, "%s: out of memory\n", name);
    return mesh;
}

Mesh3D *parseOBJ(const char *filename)
{
    FILE *f = fopen(filename, "r");
    if (!f) {
        fprintf(stderr, "%s: cannot open: %s\n", filename, strerror(errno));
        return nullptr;
    }
    Mesh3D *mesh = parseOBJStream(f, filename);
    fclose(f);
    return mesh;
}

void createOpenGLBinding(Mesh3D *mesh)
{
    glGenVertexArrays(1, &mesh->vao);
    glBindVertexArray(mesh->vao);
    glGenBuffers(5, mesh->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo[0]);
    // Positions may be rewritten in place later (bone posing).
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)mesh->vcount * 4, mesh->vertices, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo[1]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)mesh->ncount * 4, mesh->normals, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo[2]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)mesh->ccount * 4, mesh->colors, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo[3]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)mesh->tcount * 4, mesh->texcoords, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->vbo[4]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)mesh->icount * 4, mesh->indices, GL_STATIC_DRAW);
    glBindVertexArray(0);
}

Mesh3D *loadOBJ(const char *filename)
{
    Mesh3D *mesh = parseOBJ(filename);
    if (mesh)
        createOpenGLBinding(mesh);
    return mesh;
}

int drawMesh3D(Mesh3D *mesh)
{
    if (!mesh)
        return 0;
    glBindVertexArray(mesh->vao);
    glDrawElements(GL_TRIANGLES, (GLsizei)mesh->icount, GL_UNSIGNED_INT, (void *)0);
    return 0;
}

int freeMesh3D(Mesh3D *mesh)
{
    if (!mesh)
        return 0;
    free(mesh->vertices);
    free(mesh->colors);
    free(mesh->texcoords);
    free(mesh->normals);
    free(mesh->indices);
    if (mesh->vbo[0])
        glDeleteBuffers(5, mesh->vbo);
    if (mesh->vao)
        glDeleteVertexArrays(1, &mesh->vao);
    free(mesh);
    return 0;
}
