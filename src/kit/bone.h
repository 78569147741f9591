// One rigid bone that poses weighted mesh vertices on the CPU.
//
// The bone file holds a label and head/tail points on its first line, then one
// "index weight" pair per line. Rest positions are taken from the mesh, 0.01
// below it in y; posing blends each vertex by min(weight + 0.9, 1) towards the
// transformed position.
#pragma once
#include <cstdio>

struct VertexVector {
    float dx, dy, dz;
    float weight;
    unsigned int index;
};

struct Bone {
    float headx, heady, headz;
    float tailx, taily, tailz;
    unsigned int vertnum;
    VertexVector *verts;
};

Bone *createBone(float hx, float hy, float hz, float tx, float ty, float tz);
void deleteBone(Bone *b);
int addVertex(Bone *b, VertexVector v);
// A missing or damaged file leaves the bone without vertices (one line on stderr).
void loadVertexWeight(Bone *b, const char *filename);
// The same from an open stream; name is used in messages only. 0 or -1.
int loadVertexWeightStream(Bone *b, FILE *f, const char *name);
void fillBoneVertex(Bone *b, const float *vbo);
// As above, for a vertex array of vcount floats: a bone naming a vertex beyond
// it is emptied (one line on stderr) instead of reading outside the array.
void fillBoneVertex(Bone *b, const float *vbo, unsigned int vcount);
void recalculateVertex(Bone *b, float *vbo, const float *matrix);
