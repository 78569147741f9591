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

// A camera for lookAt(): where it stands, the point it looks at, which way is up.
struct Camera {
    float eye[3];
    float target[3];
    float up[3];
};
void lookAt(float *m, const Camera &camera);

// modelmatrix = rotate(rx, ry, rz), then translate(x, y, z), then the camera.
void placeModel(float *modelmatrix, const float *cameramatrix, float x, float y, float z, float rx, float ry, float rz);

// The smallest sphere about the centre of the points' box that holds them
// all: count points of three floats. A radius below 0 when there are none.
void boundingSphere(const float *points, unsigned int count, float centre[3], float *radius);
// True when the sphere (centre, radius in model space), placed by modelview
// and projected by perspective, lies wholly outside one of the view volume's
// six planes: every triangle inside it is clipped away, so a draw of it
// changes no pixel. The test keeps a margin above the GL's own rounding, so
// a sphere that touches the volume, or nearly does, is never outside.
bool sphereOutsideView(const float *perspective, const float *modelview, const float centre[3], float radius);

// The pixels of a width x height frame (x0, y0 inclusive, x1, y1 exclusive,
// rows from the bottom) where geometry inside the sphere, placed by modelview
// and projected by perspective, can draw, grown by a pixel for rounding.
// False, with the whole frame, when the sphere reaches to or behind the eye
// or has no bound.
bool sphereScreenRect(const float *perspective, const float *modelview, const float centre[3], float radius, int width,
                      int height, int rect[4]);

// Bernstein basis for the Bezier paths, in double precision.
double factorial(int n);
double nCr(int L, int k);
double Blk(int L, int k, float t);
// Point at t of the Bezier curve with degree + 1 control points (x, y, z each),
// scaled by `scale` about the origin. Each term, scale * (point * basis), is
// taken in double and added to the float sum, k from 0 to degree, so the
// camera paths come out exactly as they were tuned.
void bezierPoint(const float *points, int degree, float t, float *out, double scale = 1.0);
