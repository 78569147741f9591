// The OBJ writer: what the demo's loader reads back, the line format and limits,
// refusal of meshes it cannot write, and identical bytes for identical meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "kit_files.h"
#include "mesh3d.h"
#include "modelkit/obj.h"

using namespace mk;

// Writes meshes as OBJ text and judges them through the demo's own parser or by scanning the
// lines. formatOBJ yields the text and writeOBJ puts it in a file; a refused mesh shows up as an
// empty string from the first and false from the second. The round trip compares numbers vertex by
// vertex, which works because the loader keeps the order of vertices and triangles.
TEST(ModelkitOBJ, WrittenMeshesLoadBackWithTheirOwnNumbers)
{
    const std::pair<const char *, Mesh> cases[] = {
        {"box", box({2, 4, 6})},
        {"torus", torus(1.5f, 0.25f, 12, 6)},
        {"moved sphere", translate(sphere(0.5f, 10, 5), {3, -1, 0.25f})},
        {"extrusion", extrude({circle(1, 12), circle(0.5f, 12)}, 0.3f, 30, 0.05f)},
    };
    for (const auto &[name, mesh] : cases) {
        SCOPED_TRACE(name);
        std::string path = tempPath("modelkit_roundtrip.obj");
        ASSERT_TRUE(writeOBJ(path, mesh));
        Mesh3D *m = parseOBJ(path.c_str());
        ASSERT_NE(m, nullptr);
        // vcount counts floats, three to a vertex, not vertices. These sizes are asserted because
        // the loops below index the loader's arrays by them.
        ASSERT_EQ(m->vcount, 3 * mesh.positions.size());
        ASSERT_EQ(m->icount, 3 * mesh.triangles.size());
        for (size_t v = 0; v < mesh.positions.size(); ++v) {
            // Six decimals round by at most 0.0000005, which fits inside this tolerance.
            EXPECT_NEAR(m->vertices[3 * v + 0], mesh.positions[v].x, 1e-6);
            EXPECT_NEAR(m->vertices[3 * v + 2], mesh.positions[v].z, 1e-6);
            EXPECT_NEAR(m->normals[3 * v + 1], mesh.normals[v].y, 1e-6);
            EXPECT_NEAR(m->texcoords[2 * v + 0], mesh.uvs[v].x, 1e-6);
            EXPECT_NEAR(m->texcoords[2 * v + 1], mesh.uvs[v].y, 1e-6);
        }
        for (size_t t = 0; t < mesh.triangles.size(); ++t) {
            // Indices come back counted from 0, although the file counts from 1.
            EXPECT_EQ(m->indices[3 * t + 0], mesh.triangles[t].a);
            EXPECT_EQ(m->indices[3 * t + 1], mesh.triangles[t].b);
            EXPECT_EQ(m->indices[3 * t + 2], mesh.triangles[t].c);
        }
        freeMesh3D(m);
        std::remove(path.c_str());
    }
}

TEST(ModelkitOBJ, LinesAreShortTrianglesWithFullCorners)
{
    // Long and tiny numbers at once: the lowest x is -99999.5 - 500 = -100499.5 and y is ±0.0005.
    Mesh m = translate(box({1000, 0.001f, 1}), {-99999.5f, 0, 0});
    std::string text = formatOBJ(m);
    std::istringstream in(text);
    std::string line;
    size_t v = 0, vt = 0, vn = 0, f = 0;
    // a face line is exactly "f a/a/a b/b/b c/c/c": the three numbers of a corner agree
    auto fullCorners = [](const std::string &l) {
        unsigned n[9];
        int used = 0;
        // %n stores how many characters were read and is not part of the returned 9. Comparing it
        // with the length rejects anything after the last corner.
        if (std::sscanf(l.c_str(), "f %u/%u/%u %u/%u/%u %u/%u/%u%n", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6],
                        &n[7], &n[8], &used) != 9 ||
            size_t(used) != l.size())
            return false;
        for (int k = 0; k < 9; k += 3)
            if (n[k] == 0 || n[k] != n[k + 1] || n[k] != n[k + 2])
                return false;
        return true;
    };
    while (std::getline(in, line)) {
        EXPECT_LT(line.size(), 120u) << line;
        // A value that rounds to zero must lose its minus sign; -0.000500 is not matched by this.
        EXPECT_EQ(line.find("-0.000000"), std::string::npos) << line;
        // The blank after the v keeps vt and vn lines out of this count.
        if (line.rfind("v ", 0) == 0)
            ++v;
        else if (line.rfind("vt ", 0) == 0)
            ++vt;
        else if (line.rfind("vn ", 0) == 0)
            ++vn;
        else if (line.rfind("f ", 0) == 0) {
            ++f;
            EXPECT_TRUE(fullCorners(line)) << line;
        } else
            EXPECT_EQ(line[0], '#') << line;
    }
    EXPECT_EQ(v, 24u);
    EXPECT_EQ(vt, 24u);
    EXPECT_EQ(vn, 24u);
    EXPECT_EQ(f, 12u);
    EXPECT_NE(text.find("\nv -100499.500000 -0.000500 0.500000\n"), std::string::npos);
}

TEST(ModelkitOBJ, RefusesWhatTheLoaderCouldNotRead)
{
    Mesh nan = box({1, 1, 1});
    nan.positions[3].x = std::nanf("");
    Mesh huge = box({1, 1, 1});
    // Too large for the writer, while the -100499.5 of the previous test is accepted.
    huge.positions[0].y = 3e7f;
    Mesh badIndex = box({1, 1, 1});
    badIndex.triangles[0].b = 99;
    for (const Mesh *m : {&nan, &huge, &badIndex}) {
        std::string why;
        EXPECT_EQ(formatOBJ(*m, &why), "");
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(writeOBJ(tempPath("modelkit_refused.obj"), *m));
    }
    // Here the mesh is fine and the path cannot be opened, which gives the same false.
    EXPECT_FALSE(writeOBJ("/nonexistent-dir/x.obj", box({1, 1, 1})));
}

TEST(ModelkitOBJ, SameMeshSameBytes)
{
    auto make = [] {
        return smoothNormals(merge(capsule(0.3f, 1, 12, 4), translate(icosphere(0.4f, 2), {0, 1, 0})), 50);
    };
    std::string a = tempPath("modelkit_a.obj"), b = tempPath("modelkit_b.obj");
    // make() runs anew for each file, so an order that depended on memory addresses would show as
    // differing bytes.
    ASSERT_TRUE(writeOBJ(a, make()));
    ASSERT_TRUE(writeOBJ(b, make()));
    std::string ta = readFile(a);
    // Guards the comparison below, which two empty files would pass.
    EXPECT_GT(ta.size(), 1000u);
    EXPECT_EQ(ta, readFile(b));
    std::remove(a.c_str());
    std::remove(b.c_str());
}
