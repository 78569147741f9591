// Assets of act three, written under data/ of the working directory:
//   data/weight.obj     one segment of a DNA column (80 are stacked and twisted)
//   data/2IEF.pdb       the molecule (see dna_molecule.cpp)
//   data/simplemsg.png  the message over the twisting columns
//   data/checkmsg.png   the message over the spinning molecule
#include <cmath>
#include <vector>

#include "modelkit/mesh.h"
#include "modelkit/obj.h"
#include "modelkit/pdb.h"

using mk::Mesh;
using mk::Vec3;

// From dna_molecule.cpp.
std::vector<mk::PdbAtom> buildMolecule();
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
constexpr float kBaseGap = 0.12f;      // the two bases meet with a seam in the middle
constexpr float kSugarRadius = 0.28f;  // a small bead where the base joins the backbone

// The scene draws 320 of these per frame, so every triangle counts 320 times:
// an icosphere of 80 triangles reads as round at the few pixels a bead covers,
// and the small sugar and the base rod need even less.
Mesh columnSegment()
{
    std::vector<Mesh> parts;
    for (float side : {-1.0f, 1.0f}) {
        // Phosphate bead on the backbone.
        parts.push_back(mk::translate(mk::icosphere(kBeadRadius, 1), {side * kBackboneRadius, 0, 0}));
        // Sugar, tucked in toward the axis.
        float sugarAt = kBackboneRadius - kBeadRadius - 0.1f;
        parts.push_back(mk::translate(mk::icosphere(kSugarRadius, 0), {side * sugarAt, 0, 0}));
        // One base, from the sugar to the seam, lying along x.
        float from = kBaseGap / 2, to = sugarAt;
        Mesh base = mk::cylinder(kBaseRadius, to - from, 6, true);
        base = mk::rotate(base, {0, 0, 1}, 90.0f);
        parts.push_back(mk::translate(base, {side * (from + to) / 2, 0, 0}));
    }
    return mk::merge(parts);
}

}  // namespace

int main()
{
    bool ok = mk::writeOBJ("data/weight.obj", columnSegment());
    // The reader splits records at blanks; the writer refuses any atom whose
    // fields would touch, so a file it writes is one the demo reads.
    ok = mk::writePDB("data/2IEF.pdb", buildMolecule()) && ok;
    ok = writeMessages() && ok;
    return ok ? 0 : 1;
}
