// PDB ATOM records in fixed columns.
#include "pdb.h"

#include <cmath>
#include <cstdio>

namespace mk {

namespace {

// Bytes outside ASCII fail whether char is signed or not: as negative values they are below the
// blank, as large ones above '~'.
bool plainToken(const std::string &s, size_t maxLen)
{
    if (s.empty() || s.size() > maxLen)
        return false;
    for (char c : s)
        if (c <= ' ' || c > '~')
            return false;
    return true;
}

// The limits sit where %8.3f would round up to one more digit: 999.9995 would print as 1000.000.
// Inside them a number takes at most seven of its eight columns, so a blank always separates
// neighbouring coordinates. NaN and infinities are refused too.
bool fitsColumns(float v)
{
    return std::isfinite(v) && v > -99.9995f && v < 999.9995f;
}

}  // namespace

std::string formatAtom(int serial, const PdbAtom &a, std::string *why)
{
    // An empty string is the failure signal that writePDB tests for; a successful line always has
    // text.
    auto fail = [&](const char *msg) {
        if (why)
            *why = msg;
        return std::string();
    };
    if (serial < 1 || serial > 99999)
        return fail("serial outside 1..99999");
    if (!plainToken(a.name, 4))
        return fail("atom name must be 1 to 4 characters without blanks");
    if (!plainToken(a.residue, 3))
        return fail("residue name must be 1 to 3 characters without blanks");
    if (a.chain <= ' ' || a.chain > '~')
        return fail("chain must be a visible character");
    if (a.residueNumber < -999 || a.residueNumber > 9999)
        return fail("residue number outside -999..9999");
    if (!fitsColumns(a.position.x) || !fitsColumns(a.position.y) || !fitsColumns(a.position.z))
        return fail("coordinate outside -99.999..999.999");
    // The conditions are written as negated ranges so that NaN, for which every comparison is
    // false, is refused as well.
    if (!(a.occupancy >= 0 && a.occupancy < 999.995f) || !(a.bfactor >= 0 && a.bfactor < 999.995f))
        return fail("occupancy or B-factor outside 0..999.99");
    if (!a.element.empty() && !plainToken(a.element, 2))
        return fail("element must be 1 or 2 characters");
    // four-letter names fill columns 13-16; shorter ones of one-letter elements start in 14
    std::string name = a.name.size() < 4 && a.element.size() <= 1 ? " " + a.name : a.name;
    // The checks above keep each field within its width, so the line is exactly 80 characters.
    // Atom "P" of element "P" becomes " P  ", while "CA" of element "CA" starts one column further
    // left.
    char line[96];
    std::snprintf(line, sizeof line, "ATOM  %5d %-4s %3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s  ", serial,
                  name.c_str(), a.residue.c_str(), a.chain, a.residueNumber, double(a.position.x), double(a.position.y),
                  double(a.position.z), double(a.occupancy), double(a.bfactor), a.element.c_str());
    return line;
}

bool writePDB(const std::string &path, const std::vector<PdbAtom> &atoms)
{
    // All records are gathered in memory before the file is opened, so a refused atom leaves an
    // existing file untouched.
    std::string text;
    int serial = 0;
    for (size_t i = 0; i < atoms.size(); ++i) {
        std::string why;
        std::string line = formatAtom(++serial, atoms[i], &why);
        if (line.empty()) {
            std::fprintf(stderr, "writePDB %s: atom %zu: %s\n", path.c_str(), i + 1, why.c_str());
            return false;
        }
        text += line + "\n";
        // TER takes a serial of its own: two chains of three atoms use 1-3, TER 4, 5-7, TER 8. The
        // size test comes first because atoms[i + 1] does not exist for the last atom.
        if (i + 1 == atoms.size() || atoms[i + 1].chain != atoms[i].chain) {
            char ter[96];
            std::snprintf(ter, sizeof ter, "TER   %5d      %3s %c%4d%54s", ++serial, atoms[i].residue.c_str(),
                          atoms[i].chain, atoms[i].residueNumber, "");
            text += std::string(ter) + "\n";
        }
    }
    text += "END" + std::string(77, ' ') + "\n";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "writePDB %s: cannot open for writing\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so the file is closed even after a short write. It also flushes, so a
    // full disk may show up only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "writePDB %s: write failed\n", path.c_str());
    return ok;
}

}  // namespace mk
