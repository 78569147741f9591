// Assets of act three, written under data/ of the working directory:
//   data/weight.obj     one segment of a DNA column (80 are stacked and twisted)
//   data/2IEF.pdb       the molecule (see dna_molecule.cpp)
//   data/simplemsg.png  the message over the twisting columns
//   data/checkmsg.png   the message over the spinning molecule
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "modelkit/mesh.h"
#include "modelkit/obj.h"

using mk::Mesh;
using mk::Vec3;

// From dna_molecule.cpp.
struct MoleculeAtom {
    std::string name;
    std::string residue;
    char chain;
    int residueNumber;
    Vec3 p;
};
std::vector<MoleculeAtom> buildMolecule();
// From dna_messages.cpp.
bool writeMessages();

namespace {

// --- the column segment --------------------------------------------------------
// One unit tall, centred on its origin: the scene turns it about its own y axis
// and stacks 80 of them one unit apart. The backbone beads are as tall as the
// step, so a straight stack reads as two continuous rails and a twisted one as
// a helix; the rung between them is the base pair.
constexpr float kBackboneRadius = 1.35f;  // bead centres: the column is 3.7 units wide
constexpr float kBeadRadius = 0.5f;       // touching the beads above and below
constexpr float kBaseRadius = 0.2f;
constexpr float kBaseGap = 0.12f;         // the two bases meet with a seam in the middle
constexpr float kSugarRadius = 0.28f;     // a small bead where the base joins the backbone

Mesh columnSegment()
{
    std::vector<Mesh> parts;
    for (float side : {-1.0f, 1.0f}) {
        // Phosphate bead on the backbone.
        parts.push_back(mk::translate(mk::sphere(kBeadRadius, 16, 10), {side * kBackboneRadius, 0, 0}));
        // Sugar, tucked in toward the axis.
        float sugarAt = kBackboneRadius - kBeadRadius - 0.1f;
        parts.push_back(mk::translate(mk::sphere(kSugarRadius, 10, 6), {side * sugarAt, 0, 0}));
        // One base, from the sugar to the seam, lying along x.
        float from = kBaseGap / 2, to = sugarAt;
        Mesh base = mk::cylinder(kBaseRadius, to - from, 10, true);
        base = mk::rotate(base, {0, 0, 1}, 90.0f);
        parts.push_back(mk::translate(base, {side * (from + to) / 2, 0, 0}));
    }
    return mk::merge(parts);
}

// --- the molecule --------------------------------------------------------------
// Real PDB columns. The reader splits on blanks, so every field must keep a
// blank before it: coordinates stay within -99.999..999.999 (8 columns with a
// blank in front), residue numbers below 1000 so they never touch the chain.
bool writeMolecule(const char *path, const std::vector<MoleculeAtom> &atoms)
{
    FILE *f = std::fopen(path, "w");
    if (!f)
        return false;
    std::fprintf(f, "HEADER    DNA                                     VESPERLUME\n");
    std::fprintf(f, "TITLE     B-DNA DUPLEX ALONG A FLIGHT PATH AND A MINICIRCLE\n");
    int serial = 0;
    char lastChain = 0;
    for (const MoleculeAtom &a : atoms) {
        if (lastChain && a.chain != lastChain)
            std::fprintf(f, "TER\n");
        lastChain = a.chain;
        for (float v : {a.p.x, a.p.y, a.p.z})
            if (!(v > -99.999f && v < 999.999f)) {
                std::fprintf(stderr, "%s: coordinate %f out of range\n", path, v);
                std::fclose(f);
                return false;
            }
        // Four-letter names start in column 13, shorter ones in column 14.
        std::string name = a.name.size() < 4 ? " " + a.name : a.name;
        std::fprintf(f, "ATOM  %5d %-4s %3s %c%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2c\n", ++serial,
                     name.c_str(), a.residue.c_str(), a.chain, a.residueNumber, a.p.x, a.p.y, a.p.z,
                     a.name[0]);
    }
    std::fprintf(f, "TER\nEND\n");
    return std::fclose(f) == 0;
}

} // namespace

int main()
{
    bool ok = mk::writeOBJ("data/weight.obj", columnSegment());
    ok = writeMolecule("data/2IEF.pdb", buildMolecule()) && ok;
    ok = writeMessages() && ok;
    return ok ? 0 : 1;
}
