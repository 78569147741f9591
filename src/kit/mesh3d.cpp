#include "mesh3d.h"

#include "assetfile.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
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

    // len is the text of the piece (up to a zero byte), raw the bytes it took.
    bool next(const char **piece, size_t *len, size_t *raw)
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
        *raw = n;
        // A zero byte ends the piece's text, as it would for a C string.
        if (pos_ + n > nul_) {
            const char *z = (const char *)memchr(s, '\0', n);
            if (z)
                *len = (size_t)(z - s);
        }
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
        const char *z = (const char *)memchr(buf_.data(), '\0', end_);
        nul_ = z ? (size_t)(z - buf_.data()) : SIZE_MAX;
    }

    FILE *f_;
    std::vector<char> buf_;
    size_t pos_ = 0, end_ = 0;
    size_t nul_ = SIZE_MAX;  // offset of the block's first zero byte
    bool eof_ = false;
};

// Maps the pages under [p, p + bytes) in one call. Fresh memory costs a trap
// per page at its first write, and on a virtual machine that trap is dear;
// mapping many pages at once is much cheaper. Contents are unchanged (so the
// end pages, shared with whatever lies beside, are safe to include); where
// the call is unknown the pages are simply mapped one by one later.
void prefault(void *p, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    uintptr_t b = (uintptr_t)p & ~(page - 1), e = ((uintptr_t)p + bytes + page - 1) & ~(page - 1);
    if (e > b)
        madvise((void *)b, e - b, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

// A malloc block filled from the front and handed over as a mesh array, so
// positions and corners are written once, straight where they end up.
template <typename T>
class Growing {
public:
    Growing() = default;
    Growing(const Growing &) = delete;
    Growing &operator=(const Growing &) = delete;
    ~Growing() { free(p_); }

    // Room for n elements; untouched room costs address space only.
    void reserve(size_t n)
    {
        if (n > cap_ && n < SIZE_MAX / sizeof(T))
            if (T *q = (T *)realloc(p_, n * sizeof(T))) {
                p_ = q;
                cap_ = n;
            }
    }
    // k more elements at the end; null when memory runs out.
    T *grab(size_t k)
    {
        if (cap_ - n_ < k) {
            size_t want = std::max({2 * cap_, n_ + k, (size_t)4096});
            if (want >= SIZE_MAX / sizeof(T))
                return nullptr;
            T *q = (T *)realloc(p_, want * sizeof(T));
            if (!q)
                return nullptr;
            p_ = q;
            cap_ = want;
            ready_ = n_;
        }
        if (n_ + k > ready_) {
            // Map the room ahead in steps that grow with the list, so a
            // small file maps little more than it writes.
            size_t step = std::clamp(n_ / 8, kMinStep / sizeof(T), kMaxStep / sizeof(T));
            size_t upto = std::min(cap_, std::max(n_ + k, ready_ + step));
            prefault(p_ + ready_, (upto - ready_) * sizeof(T));
            ready_ = upto;
        }
        T *at = p_ + n_;
        n_ += k;
        return at;
    }
    size_t size() const { return n_; }
    const T &operator[](size_t i) const { return p_[i]; }
    // The block trimmed to its elements and one spare, so it is never empty;
    // null when memory runs out.
    T *release()
    {
        T *q = (T *)realloc(p_, (n_ + 1) * sizeof(T));
        if (!q)
            return nullptr;
        p_ = nullptr;
        n_ = cap_ = ready_ = 0;
        return q;
    }

private:
    static constexpr size_t kMinStep = 16 << 10, kMaxStep = 1 << 20;
    T *p_ = nullptr;
    size_t n_ = 0, cap_ = 0;
    size_t ready_ = 0;  // elements from the front whose pages are mapped
};

inline bool isSeparator(char c)
{
    return c == ' ' || c == '\n';
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The token as strtod reads it, converted to float as atof's result would be.
// It must be read whole (a trailing carriage return aside), finite and within
// float range. Plain decimals take the exact from_chars path; whatever else
// strtod accepts (a leading '+', hex) goes to the shared number check.
NumberError readNumber(const char *b, const char *e, float *out)
{
    const char *s = b;
    if (s < e && *s == '-')
        s++;
    if (s < e && (isDigit(*s) || *s == '.')) {
        double d;
        std::from_chars_result r = std::from_chars(b, e, d);
        const char *rest = r.ptr;
        while (rest < e && *rest == '\r')
            rest++;
        if (r.ec == std::errc() && rest == e && std::isfinite(d) && std::fabs(d) <= FLT_MAX) {
            *out = (float)d;
            return NumberError::None;
        }
    }
    return parseNumber(b, e, out);
}

enum class FaceError { None, FewCorners, BadNumber, NotWhole };

// One index field as atoi reads it, but whole: an empty field reads 0, a
// field with anything besides its digits ("1.5", "3x") is refused, and so is
// a negative or oversized number (relative indices are not part of the
// subset). A sign and leading zeros are allowed, as atoi allows them.
FaceError readIndexField(const char *s, size_t len, unsigned int *out)
{
    while (len > 0 && s[len - 1] == '\r')
        len--;
    if (len == 0) {
        *out = 0;
        return FaceError::None;
    }
    size_t i = 0;
    const bool negative = s[0] == '-';
    if (s[0] == '+' || s[0] == '-')
        i++;
    const size_t first = i;
    while (i < len && isDigit(s[i]))
        i++;
    if (i != len || first == len)
        return FaceError::NotWhole;
    size_t z = first;
    while (z + 1 < len && s[z] == '0')
        z++;
    if (len - z > 10)
        return FaceError::BadNumber;
    unsigned long long v = 0;
    for (size_t k = z; k < len; k++)
        v = v * 10 + (unsigned)(s[k] - '0');
    if ((negative && v != 0) || v > UINT_MAX)
        return FaceError::BadNumber;
    *out = (unsigned int)v;
    return FaceError::None;
}

// Token end: the next space or newline, or the end of the piece.
inline const char *tokenEnd(const char *p, const char *end)
{
    while (p < end && !isSeparator(*p))
        p++;
    return p;
}

inline const char *skipSeparators(const char *p, const char *end)
{
    while (p < end && isSeparator(*p))
        p++;
    return p;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number token at p (which is not a separator), as readNumber reads it;
// p moves to the token's end. The common short form -ddd.ddd with at most
// 2^53 as its digits and at most 22 decimals is the exact quotient of two
// exactly held doubles, which one division rounds correctly, just as strtod
// would; everything else goes to readNumber.
inline NumberError takeNumber(const char **p, const char *end, float *out)
{
    const char *s = *p;
    const bool neg = s < end && *s == '-';
    if (neg)
        s++;
    uint64_t w = 0;
    const char *q = s;
    while (q < end && isDigit(*q))
        w = w * 10 + (uint64_t)(*q++ - '0');
    size_t digits = (size_t)(q - s), decimals = 0;
    if (q < end && *q == '.') {
        const char *f = ++q;
        while (q < end && isDigit(*q))
            w = w * 10 + (uint64_t)(*q++ - '0');
        decimals = (size_t)(q - f);
        digits += decimals;
    }
    if (digits > 0 && digits <= 19 && decimals <= 22 && w <= (uint64_t(1) << 53) && (q == end || isSeparator(*q))) {
        double d = (double)w / kExactPow10[decimals];
        *out = (float)(neg ? -d : d);
        *p = q;
        return NumberError::None;
    }
    const char *te = tokenEnd(*p, end);
    NumberError error = readNumber(*p, te, out);
    *p = te;
    return error;
}

// n numbers after the tag that ends at p. On failure, [*bad, *badEnd) is the
// token that is not a number (empty when a number is missing).
inline NumberError takeNumbers(const char *p, const char *end, float *out, int n, const char **bad, const char **badEnd)
{
    for (int i = 0; i < n; i++) {
        p = skipSeparators(p, end);
        *bad = *badEnd = p;
        if (p == end)
            return NumberError::NotANumber;
        const char *start = p;
        NumberError error = takeNumber(&p, end, &out[i]);
        if (error != NumberError::None) {
            *bad = start;
            *badEnd = p;
            return error;
        }
    }
    return NumberError::None;
}

// One face corner at p (not a separator): its position, texture and normal
// numbers, absent fields left at 0; p moves to the corner's end. Fields of up
// to nine plain digits are read here, others by readIndexField.
inline FaceError takeCorner(const char **p, const char *end, unsigned int slots[3])
{
    const char *field = *p;
    for (int f = 0; f < 3; f++) {
        const char *q = field, *stop = end - field > 9 ? field + 9 : end;
        unsigned int v = 0;
        while (q < stop && isDigit(*q))
            v = v * 10 + (unsigned)(*q++ - '0');
        const bool atEnd = q == end || isSeparator(*q);
        if (q > field && (atEnd || *q == '/')) {
            slots[f] = v;
        } else {
            q = field;
            while (q < end && !isSeparator(*q) && *q != '/')
                q++;
            FaceError e = readIndexField(field, (size_t)(q - field), &slots[f]);
            if (e != FaceError::None)
                return e;
        }
        if (q == end || isSeparator(*q)) {
            *p = q;
            return FaceError::None;
        }
        field = q + 1;  // past the slash
    }
    *p = tokenEnd(field, end);  // fields past the third are ignored
    return FaceError::None;
}

// Face numbers of one kind (texture or normal), three per face. Most files
// write none of a kind, so the list stays empty until a non-zero one comes.
class CornerNumbers {
public:
    bool add(size_t face, const unsigned int v[3])
    {
        if (list_.empty() && (v[0] | v[1] | v[2]) == 0)
            return true;
        if (list_.empty())
            list_.resize(3 * face);
        list_.insert(list_.end(), v, v + 3);
        return true;
    }
    unsigned int operator[](size_t corner) const { return list_.empty() ? 0 : list_[corner]; }

private:
    std::vector<unsigned int> list_;
};

// Line numbers of the faces, kept as runs of faces on consecutive lines.
class FaceLines {
public:
    void add(size_t face, unsigned long line)
    {
        if (runs_.empty() || line != last_ + 1)
            runs_.push_back({face, line});
        last_ = line;
    }
    unsigned long operator[](size_t face) const
    {
        auto it = std::upper_bound(runs_.begin(), runs_.end(), face, [](size_t f, const Run &r) { return f < r.face; });
        --it;
        return it->line + (face - it->face);
    }

private:
    struct Run {
        size_t face;
        unsigned long line;
    };
    std::vector<Run> runs_;
    unsigned long last_ = 0;
};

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

// Past the leading separators and the tag of a NUL-terminated line.
const char *afterTag(const char *line, const char *end)
{
    return tokenEnd(skipSeparators(line, end), end);
}

// The line's first n numbers after its tag, read as the file parser reads
// them; a missing or unreadable number reads 0.
void lineNumbers(const char *line, float *out, int n)
{
    const char *end = line + strlen(line);
    const char *p = afterTag(line, end);
    for (int i = 0; i < n; i++) {
        out[i] = 0;
        p = skipSeparators(p, end);
        if (p < end)
            takeNumber(&p, end, &out[i]);
    }
}

// The arrays of a mesh from its positions (3 floats each) and corners
// (0-based position numbers, 3 per face), both taken over; the normal and
// texture numbers of corner k come from normalOf(k) and texOf(k), 1-based
// and already checked. Null when memory runs out.
//
// Positions are the one index space: a position shared by corners with
// different normals or texture coordinates keeps the last corner's.
template <typename NormalOf, typename TexOf>
Mesh3D *assembleMesh(GLfloat *vertices, GLuint *indices, size_t np, size_t faces, const VertexCoord *normals, size_t nn,
                     const TexCoord *texcoords, size_t nt, NormalOf normalOf, TexOf texOf)
{
    Mesh3D *mesh = (Mesh3D *)calloc(1, sizeof(Mesh3D));
    if (mesh) {
        mesh->vertices = vertices;
        mesh->indices = indices;
        mesh->normals = (GLfloat *)calloc(3 * np + 1, sizeof(GLfloat));
        mesh->colors = (GLfloat *)malloc((4 * np + 1) * sizeof(GLfloat));
        mesh->texcoords = (GLfloat *)calloc(2 * np + 1, sizeof(GLfloat));
    }
    if (!mesh || !mesh->vertices || !mesh->normals || !mesh->colors || !mesh->texcoords || !mesh->indices) {
        free(vertices);
        free(indices);
        if (mesh) {
            free(mesh->normals);
            free(mesh->colors);
            free(mesh->texcoords);
            free(mesh);
        }
        return nullptr;
    }
    mesh->vcount = (unsigned int)(3 * np);
    mesh->ncount = (unsigned int)(3 * np);
    mesh->ccount = (unsigned int)(4 * np);
    mesh->tcount = (unsigned int)(2 * np);
    mesh->icount = (unsigned int)(3 * faces);
    prefault(mesh->colors, (4 * np + 1) * sizeof(GLfloat));
    if (nn > 0)
        prefault(mesh->normals, (3 * np + 1) * sizeof(GLfloat));
    if (nt > 0)
        prefault(mesh->texcoords, (2 * np + 1) * sizeof(GLfloat));
    for (size_t i = 0; i < np; i++) {
        mesh->colors[4 * i] = 0.6f;
        mesh->colors[4 * i + 1] = 0.6f;
        mesh->colors[4 * i + 2] = 0.6f;
        mesh->colors[4 * i + 3] = 1.0f;
    }
    if (nn > 0 || nt > 0) {
        for (size_t k = 0; k < 3 * faces; k++) {
            const size_t pos = mesh->indices[k];
            if (nn > 0) {
                const VertexCoord &n = normals[normalOf(k) - 1];
                mesh->normals[3 * pos] = n.x;
                mesh->normals[3 * pos + 1] = n.y;
                mesh->normals[3 * pos + 2] = n.z;
            }
            if (nt > 0) {
                const TexCoord &t = texcoords[texOf(k) - 1];
                mesh->texcoords[2 * pos] = t.u;
                mesh->texcoords[2 * pos + 1] = t.v;
            }
        }
    }
    return mesh;
}

}  // namespace

// The line helpers read a line the way the file parser does, with its
// tokenizer; they check nothing and always append.
void addVertices(char *line, VertexCoord **vertices, unsigned int *count)
{
    float xyz[3];
    lineNumbers(line, xyz, 3);
    appendOne(vertices, count, VertexCoord{xyz[0], xyz[1], xyz[2]});
}

void addTexCoords(char *line, TexCoord **texcoords, unsigned int *count)
{
    float uv[2];
    lineNumbers(line, uv, 2);
    appendOne(texcoords, count, TexCoord{uv[0], uv[1]});
}

void addIndices(char *line, Index **indices, unsigned int *count)
{
    Index idx;
    memset(&idx, 0, sizeof idx);
    const char *end = line + strlen(line);
    const char *p = afterTag(line, end);
    for (int c = 0; c < 3; c++) {
        p = skipSeparators(p, end);
        if (p == end)
            break;
        unsigned int slots[3] = {};  // position, texture, normal
        FaceError e = takeCorner(&p, end, slots);
        idx.vertices[c] = slots[0];
        idx.texcoords[c] = slots[1];
        idx.normals[c] = slots[2];
        if (e != FaceError::None)
            break;
    }
    appendOne(indices, count, idx);
}

Mesh3D *buildMesh(Index *indices, unsigned int icount, VertexCoord *vertices, unsigned int vcount, VertexCoord *normals,
                  unsigned int ncount, TexCoord *texcoords, unsigned int tcount)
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
    GLfloat *positions = (GLfloat *)malloc((3 * (size_t)vcount + 1) * sizeof(GLfloat));
    GLuint *corners = (GLuint *)malloc((3 * (size_t)icount + 1) * sizeof(GLuint));
    if (positions && corners) {
        for (size_t i = 0; i < vcount; i++) {
            positions[3 * i] = vertices[i].x;
            positions[3 * i + 1] = vertices[i].y;
            positions[3 * i + 2] = vertices[i].z;
        }
        for (size_t k = 0; k < 3 * (size_t)icount; k++)
            corners[k] = indices[k / 3].vertices[k % 3] - 1;
    }
    return assembleMesh(
        positions, corners, vcount, icount, normals, ncount, texcoords, tcount,
        [&](size_t k) { return indices[k / 3].normals[k % 3]; },
        [&](size_t k) { return indices[k / 3].texcoords[k % 3]; });
}

Mesh3D *parseOBJStream(FILE *f, const char *name)
{
    // Positions become the mesh's vertices and corners its indices as they
    // are read. A position or face line takes at least 7 bytes ("v 1 2 3"),
    // so a regular file's size bounds both lists: room for them is taken
    // once, and only what is written is ever touched.
    Growing<GLfloat> positions;
    Growing<GLuint> corners;  // position number - 1 of every corner
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        size_t bound = (size_t)st.st_size / 7 + 1;
        positions.reserve(3 * bound);
        corners.reserve(3 * bound);
    }
    std::vector<VertexCoord> normals;
    std::vector<TexCoord> texcoords;
    CornerNumbers cornerTex, cornerNormals;
    FaceLines faceLines;  // for messages about out-of-range numbers
    size_t faces = 0;

    // A byte-order mark would hide the first line's tag.
    skipByteOrderMark(f);
    PieceReader reader(f);
    const char *piece;
    size_t len, raw;
    LineCounter counter;
    unsigned long &lineno = counter.line;
    // Lines read in several pieces, for messages about faces read from them.
    std::vector<unsigned long> longLines;
    bool sawAnything = false;
    // Lines whose tag is followed by a tab: not read (a tab is no separator
    // here), but worth naming when a face then refers to what is missing.
    unsigned long tabbedLines = 0, firstTabbed = 0;
    const char *bad, *badEnd;
    auto badNumber = [&](NumberError error, const char *what) {
        if (bad == badEnd)
            warning(name, lineno, "%s%s", what, counter.pieceNote());
        else if (error == NumberError::NotANumber)
            warning(name, lineno, "%s; \"%.*s\" is not a number%s", what,
                    (int)std::min<size_t>(40, (size_t)(badEnd - bad)), bad, counter.pieceNote());
        else
            reportNumber(name, lineno, bad, badEnd, error, counter.pieceNote());
    };
    while (reader.next(&piece, &len, &raw)) {
        sawAnything = true;
        if (!counter.add(piece, raw, kLineBuffer)) {
            warning(name, lineno, "line longer than %zu characters", kAssetMaxLine);
            return nullptr;
        }
        if (counter.partial && (longLines.empty() || longLines.back() != lineno))
            longLines.push_back(lineno);
        if (len < 2)
            continue;
        const char c0 = piece[0], c1 = piece[1];
        const char *end = piece + len;
        if ((c0 == 'v' || c0 == 'f') && (c1 == '\t' || (len > 2 && piece[2] == '\t' && (c1 == 'n' || c1 == 't')))) {
            if (tabbedLines++ == 0)
                firstTabbed = lineno;
        }
        // A later piece of a long line that reads as an element is one; say so once.
        if (counter.piece > 0 && (c0 == 'v' || c0 == 'f') && (c1 == ' ' || (c0 == 'v' && (c1 == 'n' || c1 == 't'))))
            counter.markPiece();
        if (c0 == 'v' && c1 == ' ') {
            float xyz[3];
            NumberError error = takeNumbers(piece + 1, end, xyz, 3, &bad, &badEnd);
            if (error != NumberError::None) {
                badNumber(error, "position line needs three numbers");
                return nullptr;
            }
            GLfloat *at = positions.grab(3);
            if (!at) {
                warning(name, 0, "out of memory");
                return nullptr;
            }
            at[0] = xyz[0], at[1] = xyz[1], at[2] = xyz[2];
        } else if (c0 == 'f' && c1 == ' ') {
            unsigned int slots[3][3] = {};  // corner: position, texture, normal
            const char *p = piece + 1;
            for (int c = 0; c < 3; c++) {
                p = skipSeparators(p, end);
                if (p == end) {
                    warning(name, lineno, "face has fewer than three corners%s", counter.pieceNote());
                    return nullptr;
                }
                const char *cornerStart = p;
                FaceError error = takeCorner(&p, end, slots[c]);
                if (error == FaceError::NotWhole) {
                    warning(name, lineno, "face corner \"%.*s\" is not made of whole numbers%s",
                            (int)std::min<size_t>(40, (size_t)(tokenEnd(cornerStart, end) - cornerStart)), cornerStart,
                            counter.pieceNote());
                    return nullptr;
                }
                if (error != FaceError::None) {
                    warning(name, lineno, "face number negative or too large%s", counter.pieceNote());
                    return nullptr;
                }
            }
            GLuint *at = corners.grab(3);
            if (!at) {
                warning(name, 0, "out of memory");
                return nullptr;
            }
            const unsigned int tex[3] = {slots[0][1], slots[1][1], slots[2][1]};
            const unsigned int nor[3] = {slots[0][2], slots[1][2], slots[2][2]};
            for (int c = 0; c < 3; c++)
                at[c] = slots[c][0] - 1;  // 0 (none) wraps past every position
            cornerTex.add(faces, tex);
            cornerNormals.add(faces, nor);
            faceLines.add(faces, lineno);
            faces++;
        } else if (c0 == 'v' && (c1 == 'n' || c1 == 't')) {
            const int n = c1 == 'n' ? 3 : 2;
            float x[3];
            NumberError error = takeNumbers(tokenEnd(piece, end), end, x, n, &bad, &badEnd);
            if (error != NumberError::None) {
                badNumber(error,
                          n == 3 ? "normal line needs three numbers" : "texture coordinate line needs two numbers");
                return nullptr;
            }
            if (n == 3)
                normals.push_back(VertexCoord{x[0], x[1], x[2]});
            else
                texcoords.push_back(TexCoord{x[0], x[1]});
        }
    }
    if (ferror(f)) {
        warning(name, 0, "read error");
        return nullptr;
    }
    if (!sawAnything) {
        warning(name, 0, "empty file");
        return nullptr;
    }
    const size_t np = positions.size() / 3, nn = normals.size(), nt = texcoords.size();
    if (np > UINT_MAX / 4 || faces > UINT_MAX / 3) {
        warning(name, 0, "too many elements");
        return nullptr;
    }
    // Positions without faces draw nothing: the file was cut before its faces
    // (a generator still writing it, say), not meant to be empty.
    if (np > 0 && faces == 0) {
        warning(name, 0, "has %zu positions but no faces; is it cut short?", np);
        return nullptr;
    }

    // The mesh is built only after the whole file is read, so numbers are checked here.
    size_t firstBad = 0;
    if (nn == 0 && nt == 0)
        while (firstBad < 3 * faces && corners[firstBad] < np)
            firstBad++;
    for (size_t k = firstBad; k < 3 * faces; k++) {
        const char *what = nullptr;
        unsigned long value = 0, have = 0;
        if (corners[k] >= np) {
            what = "position";
            value = corners[k] + 1u;
            have = np;
        } else if (nn > 0 && (cornerNormals[k] < 1 || cornerNormals[k] > nn)) {
            what = "normal";
            value = cornerNormals[k];
            have = nn;
        } else if (nt > 0 && (cornerTex[k] < 1 || cornerTex[k] > nt)) {
            what = "texture coordinate";
            value = cornerTex[k];
            have = nt;
        }
        if (what) {
            const unsigned long line = faceLines[k / 3];
            char note[64] = "";
            if (std::binary_search(longLines.begin(), longLines.end(), line))
                snprintf(note, sizeof note, " (a piece of a line longer than %d characters)", kLineBuffer - 2);
            if (value == 0)
                warning(name, line, "face corner %d lacks a %s number%s", (int)(k % 3) + 1, what, note);
            else if (tabbedLines > 0)
                warning(name, line,
                        "face refers to %s %lu of %lu%s; line %lu separates its numbers with tabs, which this reader "
                        "does not take: use spaces",
                        what, value, have, note, firstTabbed);
            else
                warning(name, line, "face refers to %s %lu of %lu%s", what, value, have, note);
            return nullptr;
        }
    }

    Mesh3D *mesh = assembleMesh(
        positions.release(), corners.release(), np, faces, normals.data(), nn, texcoords.data(), nt,
        [&](size_t k) { return cornerNormals[k]; }, [&](size_t k) { return cornerTex[k]; });
    if (!mesh)
        warning(name, 0, "out of memory");
    else
        counter.sayPieces(name);
    return mesh;
}

Mesh3D *parseOBJ(const char *filename)
{
    FILE *f = openAsset(filename, kMaxMeshBytes);
    if (!f)
        return nullptr;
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
