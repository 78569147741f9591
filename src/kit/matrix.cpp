/*
 * Builds the 4x4 transforms a draw needs, bounds a model with a sphere, tests that sphere against
 * the view, and evaluates Bezier curves. The functions share no state; results go to arrays the
 * caller owns. The usual path is a camera matrix from lookAt, then placeModel for each object; its
 * modelview and the perspective matrix then feed the two sphere tests together with
 * boundingSphere's result. A negative radius travels along that path as "no bound", which both
 * tests answer with false, so nothing is culled on missing data.
 */
#include "matrix.h"

#include <algorithm>
#include <cmath>

// c must not overlap a or b, because entries of both are still read after the first ones of c are
// written.
void matrixMultiply4x4(const float *a, const float *b, float *c)
{
    for (int i = 0; i < 16; i++) {
        // x is the start of the column of a, y the row of b: c[6] has x = 4, y = 2 and sums
        // a[4]*b[2], a[5]*b[6], a[6]*b[10], a[7]*b[14].
        int x = i & ~3;
        int y = i & 3;
        c[i] = ((a[x] * b[y] + a[x + 1] * b[y + 4]) + a[x + 2] * b[y + 8]) + a[x + 3] * b[y + 12];
    }
}

// fov is the full vertical angle in degrees, hence 360 for the half angle in radians: 90 gives
// tan(pi/4), so top = near and m[5] = 1. near and far must differ, as their difference is a
// divisor.
void perspectiveMatrix(float *m, float fov, float aspect, float near, float far)
{
    float top = near * tan(fov * M_PI / 360.0);
    for (int i = 0; i < 16; i++)
        m[i] = 0;
    float w = top * aspect;
    m[0] = (2.0 * near) / (double)(2 * w);
    m[5] = (2.0 * near) / (2.0 * top);
    m[10] = -(far + near) / (far - near);
    // Makes clip w equal -z in eye space, so dividing by w shrinks distant things. With near 1 and
    // far 3, m[10] = -2 and m[14] = -3: z = -1 lands on depth -1 and z = -3 on 3/3 = 1.
    m[11] = -1;
    m[14] = ((double)far * -2.0 * near) / (double)(far - near);
}

void translate(float *m, float x, float y, float z)
{
    for (int i = 0; i < 16; i++)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

// Angles are in radians. The product is Rz * Ry * Rx, so a point turns about x first, then y, then
// z.
void rotate(float *m, float rx, float ry, float rz)
{
    float cx = cosf(rx), sx = sinf(rx);
    float cy = cosf(ry), sy = sinf(ry);
    float cz = cosf(rz), sz = sinf(rz);
    for (int i = 0; i < 16; i++)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    m[0] = cz * cy;
    m[1] = sz * cy;
    m[2] = -sy;
    m[3] = 0;
    m[4] = cz * (sx * sy) - cx * sz;
    m[5] = sz * (sx * sy) + cx * cz;
    m[6] = sx * cy;
    m[7] = 0;
    m[8] = cz * (cx * sy) + sx * sz;
    m[9] = sz * (cx * sy) - sx * cz;
    m[10] = cx * cy;
    m[11] = 0;
    m[12] = 0;
    m[13] = 0;
    m[14] = 0;
    m[15] = 1;
}

// The vector must not be all zeros: 0 / 0 would fill it with NaN.
void normalize(float *vector, int size)
{
    float d = 0;
    for (int i = 0; i < size; i++)
        d += vector[i] * vector[i];
    d = sqrtf(d);
    for (int i = 0; i < size; i++)
        vector[i] /= d;
}

void crossproduct3v(const float *a, const float *b, float *result)
{
    result[0] = a[1] * b[2] - a[2] * b[1];
    result[1] = a[2] * b[0] - a[0] * b[2];
    result[2] = a[0] * b[1] - a[1] * b[0];
}

float dotproduct(const float *a, const float *b, int size)
{
    float sum = 0;
    for (int i = 0; i < size; i++)
        sum += a[i] * b[i];
    return sum;
}

// up must not be parallel to the line of sight, or the cross product is zero and has no direction.
void lookAt(float *m, const float *eye, const float *target, const float *up)
{
    // Points from the target back to the eye, so the camera looks down its own negative z axis.
    float n[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    float u[3], v[3];
    crossproduct3v(up, n, u);
    crossproduct3v(n, u, v);
    normalize(u, 3);
    // Taken after u is normalized, since the offset must be in the units of the unit axis; this
    // way the eye itself maps to the origin.
    float du = -dotproduct(eye, u, 3);
    normalize(v, 3);
    float dv = -dotproduct(eye, v, 3);
    normalize(n, 3);
    float dn = -dotproduct(eye, n, 3);
    // The matrix as it reads, one row a line.
    // clang-format off
    m[0] = u[0]; m[4] = u[1]; m[8] = u[2];  m[12] = du;
    m[1] = v[0]; m[5] = v[1]; m[9] = v[2];  m[13] = dv;
    m[2] = n[0]; m[6] = n[1]; m[10] = n[2]; m[14] = dn;
    m[3] = 0;    m[7] = 0;    m[11] = 0;    m[15] = 1;
    // clang-format on
}

void lookAt(float *m, const Camera &camera)
{
    lookAt(m, camera.eye, camera.target, camera.up);
}

void placeModel(float *modelmatrix, const float *cameramatrix, float x, float y, float z, float rx, float ry, float rz)
{
    float locmatrix[16], rotmatrix[16], tmpmatrix[16];
    translate(locmatrix, x, y, z);
    rotate(rotmatrix, rx, ry, rz);
    // Since the product is b*a, the first argument acts first on a point. The temporary is needed
    // because the output may not be an input.
    matrixMultiply4x4(rotmatrix, locmatrix, tmpmatrix);
    matrixMultiply4x4(tmpmatrix, cameramatrix, modelmatrix);
}

void boundingSphere(const float *points, unsigned int count, float centre[3], float *radius)
{
    *radius = -1.0f;
    centre[0] = centre[1] = centre[2] = 0.0f;
    if (count == 0)
        return;
    double lo[3], hi[3];
    for (int j = 0; j < 3; j++)
        lo[j] = hi[j] = points[j];
    for (unsigned int i = 1; i < count; i++)
        for (int j = 0; j < 3; j++) {
            lo[j] = std::min(lo[j], (double)points[3 * i + j]);
            hi[j] = std::max(hi[j], (double)points[3 * i + j]);
        }
    // Distances are measured from the double centre. For (0,0,0), (2,0,0), (0,2,0) the box centre
    // is (1,1,0) and the radius sqrt(2), plus the allowance.
    double c[3], r2 = 0.0;
    for (int j = 0; j < 3; j++)
        c[j] = 0.5 * (lo[j] + hi[j]);
    for (unsigned int i = 0; i < count; i++) {
        double d2 = 0.0;
        for (int j = 0; j < 3; j++)
            d2 += (points[3 * i + j] - c[j]) * (points[3 * i + j] - c[j]);
        r2 = std::max(r2, d2);
    }
    for (int j = 0; j < 3; j++)
        centre[j] = (float)c[j];
    // Rounded up, and the centre's own rounding allowed for.
    *radius = (float)(std::sqrt(r2) * (1.0 + 1e-6) + 1e-6 * (std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2])));
}

bool sphereOutsideView(const float *perspective, const float *modelview, const float centre[3], float radius)
{
    // Written as a negation so that NaN is caught along with boundingSphere's -1.
    if (!(radius >= 0.0f))
        return false;
    // The centre in eye space.
    if (modelview[3] != 0.0f || modelview[7] != 0.0f || modelview[11] != 0.0f || modelview[15] != 1.0f)
        return false;  // not an affine placement: no claim
    double e[3], scale = 0.0;
    for (int i = 0; i < 3; i++)
        e[i] = modelview[i] * (double)centre[0] + modelview[4 + i] * (double)centre[1] +
               modelview[8 + i] * (double)centre[2] + modelview[12 + i];
    // How far the model's turn can stretch a length: the largest eigenvalue
    // of its Gram matrix is at most the largest row sum of magnitudes there
    // (1 for a rigid turn).
    double gram[3][3];
    // Entry (a, b) is the dot product of columns a and b. A uniform scale of 2 gives 4 on the
    // diagonal and 0 elsewhere, so the stretch is sqrt(4) = 2.
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) {
            gram[a][b] = 0.0;
            for (int i = 0; i < 3; i++)
                gram[a][b] += (double)modelview[4 * a + i] * modelview[4 * b + i];
        }
    for (int a = 0; a < 3; a++)
        scale = std::max(scale, std::fabs(gram[a][0]) + std::fabs(gram[a][1]) + std::fabs(gram[a][2]));
    scale = std::sqrt(scale);
    const double r = radius * scale;
    // Clip space is perspective * eye; the volume is -w <= x, y, z <= w,
    // so its planes are row 3 plus or minus rows 0, 1 and 2.
    double row[4][4];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            row[i][j] = perspective[4 * j + i];
    for (int axis = 0; axis < 3; axis++)
        for (int sign = -1; sign <= 1; sign += 2) {
            double plane[4], normal = 0.0, size = 0.0, d = 0.0;
            for (int j = 0; j < 4; j++)
                plane[j] = row[3][j] + sign * row[axis][j];
            // The planes are not unit length, so the radius is multiplied by the normal's length
            // instead of dividing d. With near 1 and far 3 the near plane is (0, 0, -3, -3): a
            // centre at the eye has d = -3, and radius 0.5 reaches only 1.5, so it is outside.
            for (int j = 0; j < 3; j++) {
                normal += plane[j] * plane[j];
                d += plane[j] * e[j];
                size += std::fabs(plane[j] * e[j]);
            }
            d += plane[3];
            size += std::fabs(plane[3]);
            normal = std::sqrt(normal);
            // A margin of a thousandth of the radius and of the terms' size
            // covers the float sums of the GL's transform many times over.
            if (d < -(r * normal * 1.001 + 1e-3 * size))
                return true;
        }
    return false;
}

bool sphereScreenRect(const float *perspective, const float *modelview, const float centre[3], float radius, int width,
                      int height, int rect[4])
{
    // Set first, so every early return leaves the whole frame.
    rect[0] = rect[1] = 0;
    rect[2] = width;
    rect[3] = height;
    if (!(radius >= 0.0f))
        return false;
    // The corners of the cube around the sphere: while all stand in front of
    // the eye, the projection of everything inside lies within theirs.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    // Bits 0, 1 and 2 of k pick the sign on x, y and z: k = 5 is +x, -y, +z.
    for (int k = 0; k < 8; k++) {
        const double v[3] = {centre[0] + ((k & 1) ? radius : -radius), centre[1] + ((k & 2) ? radius : -radius),
                             centre[2] + ((k & 4) ? radius : -radius)};
        double e[4], c[4];
        for (int i = 0; i < 4; i++)
            e[i] = modelview[i] * v[0] + modelview[4 + i] * v[1] + modelview[8 + i] * v[2] + modelview[12 + i];
        for (int i = 0; i < 4; i++)
            c[i] = perspective[i] * e[0] + perspective[4 + i] * e[1] + perspective[8 + i] * e[2] +
                   perspective[12 + i] * e[3];
        if (!(c[3] > 1e-6))
            return false;
        for (int a = 0; a < 2; a++) {
            lo[a] = std::min(lo[a], c[a] / c[3]);
            hi[a] = std::max(hi[a], c[a] / c[3]);
        }
    }
    const int size[2] = {width, height};
    for (int a = 0; a < 2; a++) {
        // Maps -1..1 to pixels: at width 800, -0.5..0.5 becomes 200..600, then 199..601 with the
        // extra pixel.
        const double from = std::floor((lo[a] + 1.0) * 0.5 * size[a]) - 1.0;
        const double to = std::ceil((hi[a] + 1.0) * 0.5 * size[a]) + 1.0;
        // Clamping before the cast keeps huge values within int. A sphere wholly off one side gets
        // equal ends, an empty rectangle, and still returns true.
        rect[a] = (int)std::clamp(from, 0.0, (double)size[a]);
        rect[2 + a] = (int)std::clamp(to, 0.0, (double)size[a]);
    }
    return true;
}

double factorial(int n)
{
    double result = 1;
    for (int c = 1; c <= n; c++)
        result = c * result;
    return result;
}

// k must lie in 0..L: factorial returns 1 for negative numbers, so a k beyond L would not give 0.
double nCr(int L, int k)
{
    return factorial(L) / (factorial(L - k) * factorial(k));
}

// pow(0, 0) is 1, so at t = 0 only k = 0 has weight and at t = 1 only k = L: the curve starts and
// ends on its outer control points.
double Blk(int L, int k, float t)
{
    double td = t;
    return pow(td, k) * (nCr(L, k) * pow(1.0 - td, L - k));
}

// out is cleared before points is read, so the two must not overlap. Degree 2 at t = 0.5 has
// weights 0.25, 0.5, 0.25: x values 0, 4, 0 give 2.
void bezierPoint(const float *points, int degree, float t, float *out, double scale)
{
    out[0] = out[1] = out[2] = 0;
    for (int k = 0; k <= degree; k++) {
        const double b = Blk(degree, k, t);
        for (int j = 0; j < 3; j++)
            out[j] = (float)(out[j] + scale * (points[3 * k + j] * b));
    }
}
