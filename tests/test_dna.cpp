// Act three: the twist of the columns, the turn of the molecule, the flight
// camera, and the generated segment and molecule read back through the demo's
// own loaders from the stage (DNA_STAGE), checked against where the shots look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "matrix.h"
#include "mesh3d.h"
#include "pdb.h"
#include "quillox_dna.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const std::string kStage = DNA_STAGE;

// Angle of a turn about y from a model matrix (m[0] = cos, m[8] = sin).
double yTurn(const float *m)
{
    return std::atan2(m[8], m[0]);
}

double wrapDegrees(double d)
{
    d = std::fmod(d, 360.0);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

// ---- columns ----

TEST(DnaColumns, TorsionFollowsSineOfEachColumnsRate)
{
    struct Case {
        int column;
        double time;
        double degrees;  // expected twist per segment
    };
    const Case cases[] = {
        {0, 0.0, 0.0},
        {0, kPi / 2, 18.0},
        {0, 3 * kPi / 2, -18.0},
        {1, kPi / 2 / 0.8, 18.0},
        {2, kPi / 2 / 1.2, 18.0},
        {3, kPi / 2 / 0.5, 10.0},
        {3, kPi / 6 / 0.5, 5.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column + 1 << " at " << c.time);
        EXPECT_NEAR(dnaTorsion(c.column, c.time) * 180.0 / kPi, c.degrees, 1e-4);
    }
}

TEST(DnaColumns, StraightStackWhenSineIsZero)
{
    float t = dnaTorsion(0, 0.0);
    for (int k = 0; k < kDnaSegmentsPerColumn; k++) {
        float m[16];
        dnaSegmentMatrix((float)k, t, -10.0f, -127.0f, m);
        const float expect[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10.0f, (float)k - 39.0f, -127.0f, 1};
        for (int i = 0; i < 16; i++)
            ASSERT_FLOAT_EQ(m[i], expect[i]) << "segment " << k << " element " << i;
    }
}

TEST(DnaColumns, EachSegmentTurnedEighteenDegreesMoreWhenSineIsOne)
{
    float t = dnaTorsion(0, kPi / 2);
    float prev[16];
    dnaSegmentMatrix(0.0f, t, -10.0f, -127.0f, prev);
    EXPECT_NEAR(yTurn(prev), 0.0, 1e-6);
    for (int k = 1; k < kDnaSegmentsPerColumn; k++) {
        float m[16];
        dnaSegmentMatrix((float)k, t, -10.0f, -127.0f, m);
        double step = wrapDegrees((yTurn(m) - yTurn(prev)) * 180.0 / kPi);
        ASSERT_NEAR(step, 18.0, 1e-3) << "segment " << k;
        // The turn is about the segment's own axis: the place is unchanged.
        ASSERT_FLOAT_EQ(m[12], -10.0f);
        ASSERT_FLOAT_EQ(m[13], (float)k - 39.0f);
        ASSERT_FLOAT_EQ(m[14], -127.0f);
        std::memcpy(prev, m, sizeof m);
    }
    // The top segment: 79 * 18 = 1422 degrees, that is 342 degrees.
    EXPECT_NEAR(wrapDegrees(yTurn(prev) * 180.0 / kPi), wrapDegrees(1422.0), 1e-2);
}

// The four columns stand apart and on screen, at 4:3 and 5:4 alike: the
// horizontal screen span of each (segment width from the generated mesh)
// lies inside the frame and overlaps no other column.
TEST(DnaColumns, SegmentMeshFitsAndColumnsStandApartOnScreen)
{
    Mesh3D *seg = parseOBJ((kStage + "/data/weight.obj").c_str());
    ASSERT_NE(seg, nullptr);
    ASSERT_GT(seg->icount, 0u);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    float radius = 0;
    for (unsigned i = 0; i < seg->vcount; i += 3) {
        for (int j = 0; j < 3; j++) {
            lo[j] = std::fmin(lo[j], seg->vertices[i + j]);
            hi[j] = std::fmax(hi[j], seg->vertices[i + j]);
        }
        radius = std::fmax(radius, std::hypot(seg->vertices[i], seg->vertices[i + 2]));
    }
    freeMesh3D(seg);
    EXPECT_GE(hi[0] - lo[0], 2.0f);
    EXPECT_LE(hi[0] - lo[0], 4.0f);
    EXPECT_LE(hi[1] - lo[1], 1.0f + 1e-4f) << "a segment is one unit tall";
    EXPECT_GE(hi[1] - lo[1], 0.9f) << "segments must touch to read as a column";

    for (float aspect : {4.0f / 3.0f, 5.0f / 4.0f}) {
        float p[16];
        perspectiveMatrix(p, 35, aspect, 0.1f, 1500);
        float left[4], right[4];
        for (int c = 0; c < 4; c++) {
            float depth = -kDnaColumns[c].z;
            left[c] = p[0] * (kDnaColumns[c].x - radius) / depth;
            right[c] = p[0] * (kDnaColumns[c].x + radius) / depth;
            EXPECT_GT(left[c], -1.0f) << "column " << c + 1 << " aspect " << aspect;
            EXPECT_LT(right[c], 1.0f) << "column " << c + 1 << " aspect " << aspect;
        }
        for (int a = 0; a < 4; a++)
            for (int b = a + 1; b < 4; b++)
                EXPECT_TRUE(right[a] < left[b] || right[b] < left[a])
                    << "columns " << a + 1 << " and " << b + 1 << " overlap at aspect " << aspect;
    }
}

// ---- molecule turn and flight camera ----

TEST(DnaMolecule, UnturnedAtMultiplesOfFourPiAndHalfTurnBetween)
{
    float eye[3] = {0, -120, 0}, target[3] = {-1.19f, 60.39f, 16.26f}, up[3] = {0, 0, 1};
    float camera[16];
    lookAt(camera, eye, target, up);
    struct Case {
        double time;
        double turn;  // radians about z
    };
    const Case cases[] = {{44 * kPi, 0}, {40 * kPi, 0}, {46 * kPi, kPi}, {44 * kPi + kPi, kPi / 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "time " << c.time);
        float mv[16], rot[16], expect[16];
        realdnaModelView(c.time, mv);
        rotate(rot, 0, 0, (float)c.turn);
        matrixMultiply4x4(rot, camera, expect);
        for (int i = 0; i < 16; i++)
            EXPECT_NEAR(mv[i], expect[i], 2e-4 * (1 + std::fabs(expect[i])));
    }
}

TEST(DnaFlight, EyeAndTargetAtStartAndEnd)
{
    float eye[3], target[3];
    overthednaCamera(0.0, eye, target);
    const float eye0[3] = {84.658f, 73.692f, 61.741f}, target0[3] = {39.918f, 37.492f, 25.238f};
    for (int j = 0; j < 3; j++) {
        EXPECT_NEAR(eye[j], eye0[j], 2e-3);
        EXPECT_NEAR(target[j], target0[j], 2e-3);
    }
    // At the end the eye is 1.7 times the last point and the target lies on
    // the curve extrapolated to 1.1, beyond the last control point.
    overthednaCamera(55.095, eye, target);
    const float last[3] = {-23.32f, 78.554f, 27.965f};
    for (int j = 0; j < 3; j++)
        EXPECT_NEAR(eye[j], 1.7f * last[j], 2e-3);
    EXPECT_NEAR(target[0], 12.25f, 0.05);
    EXPECT_NEAR(target[1], 81.00f, 0.05);
    EXPECT_NEAR(target[2], 37.66f, 0.05);
}

// ---- the molecule file ----

struct Atom {
    float x, y, z;
};

// Reads the file by the fixed columns of the Protein Data Bank format,
// independently of the demo's blank-splitting loader.
std::vector<Atom> readByColumns(const std::string &path, std::string *chains)
{
    std::vector<Atom> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 4, "ATOM") != 0 && line.compare(0, 6, "HETATM") != 0)
            continue;
        if (line.size() < 54)
            continue;
        char chain = line[21];
        if (chains->find(chain) == std::string::npos)
            chains->push_back(chain);
        if (chain != 'D' && chain != 'E' && chain != 'F')
            continue;
        out.push_back({std::stof(line.substr(30, 8)), std::stof(line.substr(38, 8)), std::stof(line.substr(46, 8))});
    }
    return out;
}

struct PDBHolder {
    PDB p;
    PDBHolder() { std::memset(&p, 0, sizeof p); }
    ~PDBHolder() { freePDB(&p); }
};

class DnaMoleculeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string path = kStage + "/data/2IEF.pdb";
        byColumns = readByColumns(path, &chains);
        ASSERT_EQ(loadPDB(&mol.p, path.c_str()), 0);
    }
    std::vector<Atom> byColumns;
    std::string chains;
    PDBHolder mol;
};

TEST_F(DnaMoleculeFile, LoaderReadsEveryAtomWhereTheColumnsPutIt)
{
    EXPECT_EQ(chains, "DEF");
    ASSERT_GT(byColumns.size(), 1000u);
    ASSERT_LT(byColumns.size(), 10000u) << "the loader keeps only 10000 atoms";
    ASSERT_EQ(mol.p.atomnum, byColumns.size());
    for (size_t i = 0; i < byColumns.size(); i++) {
        ASSERT_FLOAT_EQ(mol.p.atoms[i].px, byColumns[i].x) << "atom " << i;
        ASSERT_FLOAT_EQ(mol.p.atoms[i].py, byColumns[i].y) << "atom " << i;
        ASSERT_FLOAT_EQ(mol.p.atoms[i].pz, byColumns[i].z) << "atom " << i;
    }
}

// A coarse 8 x 6 grid over the screen: which cells have an atom in them.
struct Coverage {
    double filled;  // fraction of the cells
    bool centre;    // every one of the four middle cells
};

Coverage screenCoverage(const PDB &m, const float *modelview, float aspect)
{
    float p[16], mvp[16];
    perspectiveMatrix(p, 35, aspect, 0.1f, 1500);
    matrixMultiply4x4(modelview, p, mvp);
    bool cell[6][8] = {};
    for (unsigned long i = 0; i < m.atomnum; i++) {
        const ATOM &a = m.atoms[i];
        float v[4];
        for (int r = 0; r < 4; r++)
            v[r] = mvp[r] * a.px + mvp[4 + r] * a.py + mvp[8 + r] * a.pz + mvp[12 + r];
        if (v[3] <= 0.1f)
            continue;
        float x = v[0] / v[3], y = v[1] / v[3];
        if (x < -1 || x >= 1 || y < -1 || y >= 1)
            continue;
        cell[(int)((y + 1) * 3)][(int)((x + 1) * 4)] = true;
    }
    int n = 0;
    for (auto &row : cell)
        for (bool c : row)
            n += c;
    return {n / 48.0, cell[2][3] && cell[2][4] && cell[3][3] && cell[3][4]};
}

double coverage(const PDB &m, const float *modelview, float aspect)
{
    return screenCoverage(m, modelview, aspect).filled;
}

// The duplex on the turning axis holds the middle of the frame at every
// angle; the long duplex sweeps round it, so even when it swings to one side
// a third of the grid has atoms in it.
TEST_F(DnaMoleculeFile, FillsTheSpinningShotThroughoutItsWindow)
{
    for (double t = 137.284; t < 150.855; t += 0.25) {
        float mv[16];
        realdnaModelView(t, mv);
        for (float aspect : {4.0f / 3.0f, 5.0f / 4.0f}) {
            Coverage c = screenCoverage(mol.p, mv, aspect);
            ASSERT_TRUE(c.centre) << "time " << t << " aspect " << aspect;
            ASSERT_GE(c.filled, 1.0 / 3.0) << "time " << t << " aspect " << aspect;
        }
    }
}

TEST_F(DnaMoleculeFile, LiesUnderTheFlightWithTheCameraOutside)
{
    for (double t = 0; t <= 55.095; t += 0.5) {
        float eye[3], target[3];
        overthednaCamera(t, eye, target);
        float nearEye = 1e9f, nearTarget = 1e9f;
        for (unsigned long i = 0; i < mol.p.atomnum; i++) {
            const ATOM &a = mol.p.atoms[i];
            nearEye = std::fmin(nearEye, std::hypot(a.px - eye[0], a.py - eye[1], a.pz - eye[2]));
            nearTarget = std::fmin(nearTarget, std::hypot(a.px - target[0], a.py - target[1], a.pz - target[2]));
        }
        ASSERT_GT(nearEye, 5.0f) << "the eye flies into the molecule at " << t;
        ASSERT_LT(nearTarget, 12.0f) << "the camera looks past the molecule at " << t;
        float mv[16], up[3] = {0, 0, 1};
        lookAt(mv, eye, target, up);
        ASSERT_GE(coverage(mol.p, mv, 4.0f / 3.0f), 0.3) << "time " << t;
    }
}

// ---- culling ----
// The scenes cull the hidden halves of the atoms (wound clockwise seen from
// outside) and of the column segment (counter-clockwise). A mesh wound the
// other way would lose its visible half, so check every triangle's winding
// against its normals: +1 for counter-clockwise seen from the side the
// normals point to, -1 for clockwise, 0 for a degenerate triangle.
int winding(const float *v, const float *n, const unsigned *tri)
{
    const float *a = v + 3 * tri[0], *b = v + 3 * tri[1], *c = v + 3 * tri[2];
    double e1[3], e2[3], outward[3] = {0, 0, 0};
    for (int j = 0; j < 3; j++) {
        e1[j] = b[j] - a[j];
        e2[j] = c[j] - a[j];
        for (int k = 0; k < 3; k++)
            outward[j] += n[3 * tri[k] + j];
    }
    double cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    double area = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
    if (area < 1e-9)
        return 0;
    double d = cr[0] * outward[0] + cr[1] * outward[1] + cr[2] * outward[2];
    return d > 0 ? 1 : -1;
}

TEST(DnaCulling, AtomSpheresWindClockwiseSeenFromOutside)
{
    PDBHolder mol;
    lazyRealloc(&mol.p);
    // Off the origin and of another size, so that a winding taken against the
    // origin or a unit radius would not pass by chance.
    generateSpheres(&mol.p, 3.0f, -2.0f, 5.0f, 1.5f, 0.5f);
    ASSERT_GT(mol.p.icount, 0u);
    int shown = 0;
    for (unsigned t = 0; t < mol.p.icount; t += 3) {
        int w = winding(mol.p.vertices, mol.p.normals, mol.p.indices + t);
        ASSERT_NE(w, 1) << "triangle " << t / 3 << " would be culled from outside";
        shown += w == -1;
    }
    EXPECT_GT(shown, 0);
}

TEST(DnaCulling, ColumnSegmentWindsCounterClockwiseOutward)
{
    Mesh3D *seg = parseOBJ((kStage + "/data/weight.obj").c_str());
    ASSERT_NE(seg, nullptr);
    ASSERT_EQ(seg->ncount, seg->vcount);
    int shown = 0;
    for (unsigned t = 0; t < seg->icount; t += 3) {
        int w = winding(seg->vertices, seg->normals, seg->indices + t);
        EXPECT_NE(w, -1) << "triangle " << t / 3 << " would be culled from outside";
        shown += w == 1;
    }
    freeMesh3D(seg);
    EXPECT_GT(shown, 0);
}

}  // namespace
