// The generated assets in the stage keep the limits of the formats that the
// demo's loaders read, and fit together (rat tables against the rat mesh).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bone.h"
#include "mesh3d.h"
#include "pdb.h"
#include "quillox.h"
#include "texture.h"

namespace {

// Checks the stage's data files twice over: first as raw text or bytes, then through the demo's
// own loaders, so that a mismatch between a file and what its loader makes of it shows up. The
// helpers here read and count text lines for the tests below. Paths are relative, so the tests
// must run from the stage directory. A file that cannot be opened yields no lines, which the tests
// catch through their size and count checks.
std::vector<std::string> lines(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Nine named meshes plus one for each letter a to z, 35 in all.
std::vector<std::string> meshFiles()
{
    std::vector<std::string> files = {"data/kitchen2.obj", "data/kitchenwall.obj", "data/rat.obj",
                                      "data/weight.obj",   "data/tube.obj",        "data/bacteriophage.obj",
                                      "data/coli2.obj",    "data/logo1.obj",       "data/logo2.obj"};
    for (char c = 'a'; c <= 'z'; c++)
        files.push_back(std::string("data/") + c + ".obj");
    return files;
}

// Counts lines that begin with the tag. Callers include the trailing space, so that "v " does not
// also count "vt " and "vn " lines.
unsigned countTag(const std::vector<std::string> &text, const char *tag)
{
    unsigned n = 0;
    for (const std::string &l : text)
        n += l.rfind(tag, 0) == 0;
    return n;
}

}  // namespace

TEST(Assets, EveryMeshKeepsTheLoaderSubset)
{
    for (const std::string &file : meshFiles()) {
        SCOPED_TRACE(file);
        std::vector<std::string> text = lines(file);
        ASSERT_FALSE(text.empty());
        // Totals are taken over the whole file before any face is checked, so a face may refer to
        // entries that come after it.
        unsigned v = countTag(text, "v "), vt = countTag(text, "vt "), vn = countTag(text, "vn ");
        unsigned faces = 0;
        for (size_t i = 0; i < text.size(); i++) {
            const std::string &l = text[i];
            ASSERT_LE(l.size(), 198u) << "line " << i + 1;
            if (l.rfind("f ", 0) != 0)
                continue;
            faces++;
            std::istringstream corners(l.substr(2));
            std::string corner;
            int n = 0;
            while (corners >> corner) {
                unsigned a = 0, b = 0, c = 0;
                ASSERT_EQ(sscanf(corner.c_str(), "%u/%u/%u", &a, &b, &c), 3) << "line " << i + 1 << ": " << corner;
                // OBJ indices start at 1, so 0 is out of range and the count itself is the last
                // valid index.
                EXPECT_TRUE(a >= 1 && a <= v && b >= 1 && b <= vt && c >= 1 && c <= vn) << "line " << i + 1;
                n++;
            }
            // A quad would give 4 here and break the three-indices-per-face sum below.
            EXPECT_EQ(n, 3) << "line " << i + 1 << " is not a triangle";
        }
        EXPECT_GT(faces, 0u);

        Mesh3D *m = parseOBJ(file.c_str());
        ASSERT_NE(m, nullptr);
        // vcount counts floats, not vertices: 8 "v " lines give 24.
        EXPECT_EQ(m->vcount, 3 * v);
        EXPECT_EQ(m->icount, 3 * faces);
        freeMesh3D(m);
    }
}

TEST(Assets, RatTablesMatchTheRatMesh)
{
    Mesh3D *r = parseOBJ("data/rat.obj");
    ASSERT_NE(r, nullptr);
    // The table has one line per coordinate, so three per vertex.
    EXPECT_EQ(lines("data/ratvertex.txt").size(), r->vcount);

    std::vector<float> weights(r->vcount);
    ASSERT_EQ(readSniffTable("data/ratvertex.txt", weights.data(), r->vcount), 0);

    Bone *b = createBone(0, 0, 0, 0, 0, 0);
    loadVertexWeight(b, "data/ratbone.txt");
    ASSERT_GT(b->vertnum, 0u);
    for (unsigned i = 0; i < b->vertnum; i++) {
        // A bone's index names a whole vertex, whose last coordinate sits at index * 3 + 2. With a
        // vcount of 24, index 7 reaches 23 and passes, while 8 reaches 26 and fails.
        EXPECT_LT(b->verts[i].index * 3 + 2, r->vcount) << "bone line " << i + 2;
        EXPECT_GE(b->verts[i].weight, -1.0f);
    }
    deleteBone(b);
    freeMesh3D(r);
}

TEST(Assets, ColiSceneHolds127Bacteria)
{
    std::vector<std::string> text = lines("data/coliscene.txt");
    ASSERT_GE(text.size(), 127u);
    // Only the first 127 lines are checked; further lines are allowed.
    for (int i = 0; i < 127; i++) {
        std::istringstream in(text[i]);
        double x;
        int n = 0;
        while (in >> x)
            n++;
        EXPECT_EQ(n, 6) << "line " << i + 1;
        EXPECT_EQ(text[i].find('\t'), std::string::npos) << "line " << i + 1;
    }
    // 127 lines of 6 numbers make 762 floats.
    std::vector<float> table(762);
    EXPECT_EQ(readColiScene("data/coliscene.txt", table.data()), 0);
}

TEST(Assets, MoleculeKeepsItsAtomsInChainsDEF)
{
    PDB pdb = {};
    ASSERT_EQ(loadPDB(&pdb, "data/2IEF.pdb"), 0);
    EXPECT_GT(pdb.atomnum, 100u);
    EXPECT_LT(pdb.atomnum, 10000u);  // under the cap, so nothing is cut off

    // Real fixed columns: chain id in column 22, x/y/z in 31-54.
    std::set<char> chains;
    for (const std::string &l : lines("data/2IEF.pdb")) {
        if (l.rfind("ATOM", 0) != 0 && l.rfind("HETATM", 0) != 0)
            continue;
        // Must come before the fixed-column reads: z takes the characters at 46 to 53, so a
        // shorter line would cut it or make substr throw.
        ASSERT_GE(l.size(), 54u);
        chains.insert(l[21]);
        // Eight characters with three decimals put the point fifth in the field, at 30 + 4 = 34. A
        // value too wide for its field would shift it.
        EXPECT_EQ(l[34], '.') << l;  // x is written %8.3f
        double x = std::stod(l.substr(30, 8)), y = std::stod(l.substr(38, 8)), z = std::stod(l.substr(46, 8));
        EXPECT_LT(std::abs(x) + std::abs(y) + std::abs(z), 3000.0);
    }
    for (char c : chains)
        EXPECT_TRUE(c == 'D' || c == 'E' || c == 'F') << "chain " << c;
    // With the loop above limiting the ids to D, E and F, a size of 3 means that each of them
    // occurs.
    EXPECT_EQ(chains.size(), 3u);
    free(pdb.atoms);
}

TEST(Assets, ImagesAreEightBitColour)
{
    for (const char *file : {"data/kitchen.png", "data/wall.png", "data/rat.png", "data/still.png",
                             "data/simplemsg.png", "data/checkmsg.png"}) {
        SCOPED_TRACE(file);
        FILE *f = fopen(file, "rb");
        ASSERT_NE(f, nullptr);
        // In a PNG, the 8-byte signature, chunk length, chunk type, width and height fill bytes 0
        // to 23, which leaves bit depth at 24 and colour type at 25.
        unsigned char head[26];
        ASSERT_EQ(fread(head, 1, sizeof head, f), sizeof head);
        fclose(f);
        EXPECT_EQ(head[24], 8) << "bit depth";
        // Type 2 is RGB and 6 is RGBA; palette and greyscale images fail.
        EXPECT_TRUE(head[25] == 2 || head[25] == 6) << "colour type " << int(head[25]);

        PNGImage img = {};
        ASSERT_EQ(decodePNG(file, &img), 0);
        EXPECT_GE(img.width, 64u);
        EXPECT_GE(img.height, 64u);
        freePNGImage(&img);
    }
}
