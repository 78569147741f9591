#include "mesh3d.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// 198 characters, the newline and the terminator; longer lines come in pieces.
constexpr int kLineBuffer = 200;

// Next token of a line: runs of spaces and newlines separate tokens (a tab does
// not). The token is terminated in place; *cursor moves past it.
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

// Reads up to n numbers after the tag, as atof would; false when a number is missing
// or does not start like one. Missing numbers are left at 0.
bool readFloats(char *line, float *out, int n)
{
    char *cursor = line;
    nextToken(&cursor);  // the tag
    bool ok = true;
    for (int i = 0; i < n; i++) {
        out[i] = 0;
        char *tok = nextToken(&cursor);
        if (!tok) {
            ok = false;
            continue;
        }
        char *end;
        double d = strtod(tok, &end);
        if (end == tok)
            ok = false;
        out[i] = (float)d;
    }
    return ok;
}

enum class FaceError { None, FewCorners, BadNumber };

// One index field as atoi reads it; a negative or oversized number is refused
// (relative indices are not part of the subset).
bool readIndexField(const char *s, size_t len, unsigned int *out)
{
    char buf[32];
    if (len >= sizeof buf)
        len = sizeof buf - 1;
    memcpy(buf, s, len);
    buf[len] = '\0';
    char *end;
    long v = strtol(buf, &end, 10);
    if (v < 0 || v > (long)UINT_MAX)
        return false;
    *out = (unsigned int)v;
    return true;
}

FaceError readFace(char *line, Index *idx)
{
    memset(idx, 0, sizeof *idx);
    char *cursor = line;
    nextToken(&cursor);
    for (int corner = 0; corner < 3; corner++) {
        char *tok = nextToken(&cursor);
        if (!tok)
            return FaceError::FewCorners;
        // Fields split at each "/", empty fields kept.
        unsigned int *slots[3] = {&idx->vertices[corner], &idx->texcoords[corner], &idx->normals[corner]};
        const char *field = tok;
        for (int f = 0; f < 3; f++) {
            const char *slash = strchr(field, '/');
            size_t len = slash ? (size_t)(slash - field) : strlen(field);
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
    readFloats(line, xyz, 3);
    appendOne(vertices, count, VertexCoord{xyz[0], xyz[1], xyz[2]});
}

void addTexCoords(char *line, TexCoord **texcoords, unsigned int *count)
{
    float uv[2];
    readFloats(line, uv, 2);
    appendOne(texcoords, count, TexCoord{uv[0], uv[1]});
}

void addIndices(char *line, Index **indices, unsigned int *count)
{
    Index idx;
    readFace(line, &idx);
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
    std::vector<VertexCoord> positions, normals;
    std::vector<TexCoord> texcoords;
    std::vector<Index> faces;
    std::vector<unsigned long> faceLines;  // for messages about out-of-range numbers

    char line[kLineBuffer];
    unsigned long lineno = 0;
    bool atLineStart = true;
    bool sawAnything = false;
    while (fgets(line, sizeof line, f)) {
        sawAnything = true;
        if (atLineStart)
            lineno++;
        size_t len = strlen(line);
        atLineStart = len > 0 && line[len - 1] == '\n';
        if (line[0] == '#')
            continue;
        if (line[0] == 'v' && (line[1] == ' ' || line[1] == 'n')) {
            float xyz[3];
            if (!readFloats(line, xyz, 3)) {
                fprintf(stderr, "%s:%lu: %s line needs three numbers\n", name, lineno,
                        line[1] == 'n' ? "normal" : "position");
                return nullptr;
            }
            (line[1] == 'n' ? normals : positions).push_back(VertexCoord{xyz[0], xyz[1], xyz[2]});
        } else if (line[0] == 'v' && line[1] == 't') {
            float uv[2];
            if (!readFloats(line, uv, 2)) {
                fprintf(stderr, "%s:%lu: texture coordinate line needs two numbers\n", name, lineno);
                return nullptr;
            }
            texcoords.push_back(TexCoord{uv[0], uv[1]});
        } else if (line[0] == 'f' && line[1] == ' ') {
            Index idx;
            FaceError e = readFace(line, &idx);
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
