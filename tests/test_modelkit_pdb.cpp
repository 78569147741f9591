// PDB ATOM records: the fixed columns of the format, refusal of atoms the
// demo's blank-splitting reader would misread, and a file that reader loads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "modelkit/pdb.h"
#include "pdb.h"

using namespace mk;

// Checks single records from formatAtom by their character positions, then whole files from
// writePDB by loading them with the demo's reader. A record that cannot be written comes back as
// an empty string with a reason, and one such atom makes writePDB refuse the list. Offsets in the
// checks count from 0, so the serial number in columns 7 to 11 is substr(6, 5).
TEST(ModelkitPDB, AtomRecordsUseTheStandardColumns)
{
    PdbAtom p{"P", "DA", 'D', 12, {-12.5f, 3.25f, 100.0f}, 1.0f, 20.5f, "P"};
    std::string line = formatAtom(345, p);
    // Asserted, since substr and the index below rely on a full 80-character line.
    ASSERT_EQ(line.size(), 80u);
    EXPECT_EQ(line.substr(0, 6), "ATOM  ");
    EXPECT_EQ(line.substr(6, 5), "  345");
    EXPECT_EQ(line.substr(12, 4), " P  ");
    EXPECT_EQ(line.substr(17, 3), " DA");
    EXPECT_EQ(line[21], 'D');
    EXPECT_EQ(line.substr(22, 4), "  12");
    EXPECT_EQ(line.substr(30, 8), " -12.500");
    EXPECT_EQ(line.substr(38, 8), "   3.250");
    EXPECT_EQ(line.substr(46, 8), " 100.000");
    EXPECT_EQ(line.substr(54, 6), "  1.00");
    EXPECT_EQ(line.substr(60, 6), " 20.50");
    EXPECT_EQ(line.substr(76, 2), " P");
    // four-character names start one column earlier
    EXPECT_EQ(formatAtom(1, {"C1'", "DT", 'E', 1, {}, 1, 0, "C"}).substr(12, 4), " C1'");
    EXPECT_EQ(formatAtom(1, {"OP1A", "DT", 'E', 1, {}, 1, 0, "O"}).substr(12, 4), "OP1A");
}

TEST(ModelkitPDB, RefusesAtomsWhoseFieldsWouldTouch)
{
    PdbAtom ok{"N1", "DG", 'F', 3, {1, 2, 3}, 1, 0, "N"};
    // The valid atom must pass first; the cases below then fail because of the one value each of
    // them changes.
    ASSERT_FALSE(formatAtom(1, ok).empty());
    struct Case {
        const char *what;
        int serial;
        PdbAtom atom;
    };
    // Coordinates have 8 columns with three decimals. Both -100.000 and 1000.000 fill all 8 and
    // would touch the number before them. Likewise 100000 needs six digits where the serial has
    // five, and 10000 needs five where the residue number has four.
    const Case cases[] = {
        {"x below -99.999", 1, {"N1", "DG", 'F', 3, {-100.0f, 2, 3}, 1, 0, "N"}},
        {"z of 1000", 1, {"N1", "DG", 'F', 3, {1, 2, 1000.0f}, 1, 0, "N"}},
        {"not a number", 1, {"N1", "DG", 'F', 3, {1, std::nanf(""), 3}, 1, 0, "N"}},
        {"blank in name", 1, {"N 1", "DG", 'F', 3, {1, 2, 3}, 1, 0, "N"}},
        {"long name", 1, {"N12345", "DG", 'F', 3, {1, 2, 3}, 1, 0, "N"}},
        {"no residue", 1, {"N1", "", 'F', 3, {1, 2, 3}, 1, 0, "N"}},
        {"blank chain", 1, {"N1", "DG", ' ', 3, {1, 2, 3}, 1, 0, "N"}},
        {"serial too wide", 100000, ok},
        {"residue number too wide", 1, {"N1", "DG", 'F', 10000, {1, 2, 3}, 1, 0, "N"}},
    };
    for (const Case &c : cases) {
        std::string why;
        EXPECT_EQ(formatAtom(c.serial, c.atom, &why), "") << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // The first atom is fine, so the refusal comes from the second.
    EXPECT_FALSE(writePDB(testing::TempDir() + "modelkit_bad.pdb", {ok, cases[0].atom}));
}

TEST(ModelkitPDB, WrittenFileLoadsWithTheDemoReader)
{
    std::vector<PdbAtom> atoms;
    for (int i = 0; i < 30; ++i) {
        float a = float(i) * 0.628f;
        // Ten atoms to a chain: i = 17 falls in E. Residue numbers, two atoms each, run on across
        // chains.
        char chain = "DEF"[i / 10];
        atoms.push_back({i % 2 ? "C1'" : "P",
                         "DC",
                         chain,
                         i / 2 + 1,
                         {9.0f * std::cos(a), 9.0f * std::sin(a), -50.0f + 3.38f * float(i)},
                         1,
                         0,
                         i % 2 ? "C" : "P"});
    }
    std::string path = testing::TempDir() + "modelkit_mol.pdb";
    ASSERT_TRUE(writePDB(path, atoms));
    // Zeroed before loading; loadPDB reports success as 0.
    PDB pdb{};
    ASSERT_EQ(loadPDB(&pdb, path.c_str()), 0);
    ASSERT_EQ(pdb.atomnum, 30u);
    for (size_t i = 0; i < atoms.size(); ++i) {
        // Three decimals leave a rounding error of up to 0.0005.
        EXPECT_NEAR(pdb.atoms[i].px, atoms[i].position.x, 5e-4);
        EXPECT_NEAR(pdb.atoms[i].py, atoms[i].position.y, 5e-4);
        EXPECT_NEAR(pdb.atoms[i].pz, atoms[i].position.z, 5e-4);
    }
    freePDB(&pdb);
    // a TER closes every chain and END the file
    std::ifstream in(path);
    std::string line, last;
    int ter = 0;
    while (std::getline(in, line)) {
        // TER and END lines are padded to 80 characters too.
        EXPECT_EQ(line.size(), 80u) << line;
        if (line.rfind("TER", 0) == 0)
            ++ter;
        last = line;
    }
    // One for each of the chains D, E and F.
    EXPECT_EQ(ter, 3);
    EXPECT_EQ(last.substr(0, 3), "END");
    std::remove(path.c_str());
}
