// Triangle meshes from a small OBJ subset, kept on the CPU and mirrored in
// five GL buffers under one vertex array object. Parsing (parseOBJ) is apart
// from the GL upload (createOpenGLBinding) so it can be tested without a window.
//
// Accepted subset: lines of at most 198 characters ("v ", "vt", "vn", "f "
// classified by their first two characters), blank-separated tokens, 1-based
// indices, triangles (further face corners are ignored). Every position gets
// the colour (0.6, 0.6, 0.6, 1). A file outside the subset (index out of
// range, too few numbers or corners, a missing normal or texture number) is
// refused: one line on stderr naming the file and line, and a null mesh.
#pragma once
#include "gl.h"
#include <cstdio>

struct Mesh3D {
    GLfloat *vertices;
    GLfloat *normals;
    GLfloat *colors;
    GLfloat *texcoords;
    GLuint *indices;
    unsigned int vcount;
    unsigned int ncount;
    unsigned int ccount;
    unsigned int tcount;
    unsigned int icount;
    GLuint vao;
    GLuint vbo[5];
};

struct VertexCoord {
    float x, y, z;
};

struct TexCoord {
    float u, v;
};

struct Index {
    unsigned int vertices[3];
    unsigned int texcoords[3];
    unsigned int normals[3];
};

Mesh3D *loadOBJ(const char *filename);
// Parse + buildMesh only; null (with one line on stderr) for a refused file.
Mesh3D *parseOBJ(const char *filename);
// The same from an open stream; name is used in messages only.
Mesh3D *parseOBJStream(FILE *f, const char *name);
void addVertices(char *line, VertexCoord **vertices, unsigned int *count);
void addTexCoords(char *line, TexCoord **texcoords, unsigned int *count);
void addIndices(char *line, Index **indices, unsigned int *count);
// Null when an index lies outside its list (the lists are then left untouched).
Mesh3D *buildMesh(Index *indices, unsigned int icount, VertexCoord *vertices, unsigned int vcount, VertexCoord *normals,
                  unsigned int ncount, TexCoord *texcoords, unsigned int tcount);
void createOpenGLBinding(Mesh3D *mesh);
int drawMesh3D(Mesh3D *mesh);
int freeMesh3D(Mesh3D *mesh);
