// Protein Data Bank output: ATOM records in the standard fixed columns.
//
// Each record is 80 characters: record name, serial (7-11), atom name
// (13-16, a name shorter than four characters whose element has one letter
// starts in column 14), residue name (18-20), chain (22), residue number
// (23-26), x, y, z as %8.3f (31-54), occupancy and B-factor as %6.2f
// (55-66), element right-aligned (77-78). A file ends with "END".
//
// The demo's reader splits records at blanks, so formatAtom refuses what
// would make fields touch or split: coordinates outside -99.999..999.999,
// names with blanks, an empty chain, serials or residue numbers too wide.
#pragma once

#include <string>
#include <vector>

#include "mesh.h"

namespace mk {

struct PdbAtom {
    std::string name;     // e.g. "P", "C1'", "N9"
    std::string residue;  // e.g. "DA", "DT"
    char chain = 'A';
    int residueNumber = 1;
    Vec3 position;  // in ångström
    float occupancy = 1.0f;
    float bfactor = 0.0f;
    std::string element;  // e.g. "C", "P"
};

// One ATOM line without its newline; empty (and `why` set) when it cannot be written.
std::string formatAtom(int serial, const PdbAtom &atom, std::string *why = nullptr);
// ATOM records numbered from 1, a TER after each chain, then END. False with
// one line on stderr when an atom is refused or the file cannot be written.
bool writePDB(const std::string &path, const std::vector<PdbAtom> &atoms);

}  // namespace mk
