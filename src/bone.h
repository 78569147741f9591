// One rigid bone that poses weighted mesh vertices on the CPU.
#pragma once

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
void loadVertexWeight(Bone *b, const char *filename);
void fillBoneVertex(Bone *b, const float *vbo);
void recalculateVertex(Bone *b, float *vbo, const float *matrix);
