// Matrix and vector math. A matrix is 16 floats, column-major (translation at
// 12, 13, 14), uploaded untransposed. matrixMultiply4x4(a, b, c) stores b*a.
#pragma once

void matrixMultiply4x4(const float *a, const float *b, float *c);
void perspectiveMatrix(float *m, float fov, float aspect, float near, float far);
void translate(float *m, float x, float y, float z);
void rotate(float *m, float rx, float ry, float rz);
void normalize(float *vector, int size);
void crossproduct3v(const float *a, const float *b, float *result);
float dotproduct(const float *a, const float *b, int size);
void lookAt(float *m, const float *eye, const float *target, const float *up);
