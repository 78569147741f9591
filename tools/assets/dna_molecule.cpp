// The molecule of act three, built from B-DNA helical parameters: every base
// pair is the same rigid nucleotide pair, stepped 3.38 Å along a helix axis
// and turned 36° about it. Two duplexes:
//   - chains D and E: a long duplex whose axis follows the flight of the last
//     DNA scene, so the camera always looks down at it;
//   - chain F: a short duplex standing on the z axis, the axis the spinning
//     shot turns the molecule about, so that shot always has DNA spinning in
//     the middle of the frame whatever the angle.
// The renderer gives every atom a sphere of 156 triangles, so the atom count
// is the frame time of both molecule shots. Each nucleotide therefore keeps
// only the heavy atoms that shape its surface, about 2.4 Å apart so the
// 1 Å spheres still close into one body: the phosphate and its outer oxygen,
// the sugar, and the base atoms along the line to its partner.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "modelkit/mesh.h"
#include "modelkit/pdb.h"

namespace {

using mk::Vec3;

constexpr double kPi = 3.14159265358979323846;
constexpr float kRise = 3.38f;   // Å per base pair
constexpr float kTwist = 36.0f;  // degrees per base pair: ten pairs a turn

// --- one nucleotide pair in the base-pair frame ------------------------------
// x points into the major groove, y toward strand I, z along the axis with
// strand I running 5'->3' upward. Strand II is strand I turned by the dyad
// (x, y, z) -> (x, -y, -z).

struct LocalAtom {
    const char *name;
    Vec3 p;
};

// Backbone and sugar of strand I, as (radius Å, angle °, height Å) around the
// axis: the phosphorus sits at 8.9 Å, the sugar between it and the base.
struct Cyl {
    const char *name;
    float r, phi, z;
};
// Kept: the backbone chain P-O5'-C5'-C3' (whose C3' lies next to the
// following P) and one phosphate oxygen on the outside; C1' below joins the
// chain to the base, 2.6 Å from C3'.
constexpr Cyl kBackbone[] = {
    {"P", 8.9f, 92.0f, -2.0f},   {"OP1", 10.2f, 90.0f, -2.3f}, {"O5'", 8.6f, 96.0f, -0.6f},
    {"C5'", 8.9f, 104.0f, 0.1f}, {"C3'", 8.2f, 119.0f, 1.2f},
};
constexpr float kC1x = -2.5f, kC1y = 5.45f;  // C1', 6 Å from the axis
// The glycosidic nitrogen, 1.44 Å from C1' toward the middle of the pair.
constexpr float kGlyX = -1.6f, kGlyY = 4.3f;
constexpr float kRingBond = 1.39f;
// Ring orientations (° from -y) that put the Watson-Crick edges 2.7-2.9 Å apart.
constexpr float kPurineTurn = -28.0f;
constexpr float kPyrimidineTurn = 60.0f;

struct V2 {
    float x, y;
};
V2 rot2(V2 v, float deg)
{
    double a = deg * kPi / 180.0;
    return {(float)(v.x * std::cos(a) - v.y * std::sin(a)), (float)(v.x * std::sin(a) + v.y * std::cos(a))};
}
V2 add2(V2 a, V2 b, float s)
{
    return {a.x + s * b.x, a.y + s * b.y};
}
V2 unit2(V2 a, V2 b)
{
    float dx = b.x - a.x, dy = b.y - a.y, l = std::sqrt(dx * dx + dy * dy);
    return {dx / l, dy / l};
}

// Pyrimidine (T or C): a hexagon from N1 on the glycosidic point, with the
// exocyclic atoms pointing away from the ring centre.
std::vector<LocalAtom> pyrimidine(char base)
{
    V2 g{kGlyX, kGlyY};
    V2 u = rot2({0, -1}, kPyrimidineTurn);
    V2 c = add2(g, u, kRingBond);
    const char *names[6] = {"N1", "C2", "N3", "C4", "C5", "C6"};
    V2 ring[6];
    std::vector<LocalAtom> out;
    for (int i = 0; i < 6; i++) {
        ring[i] = add2(c, rot2({-u.x, -u.y}, 60.0f * i), kRingBond);
        out.push_back({names[i], {ring[i].x, ring[i].y, 0}});
    }
    auto exo = [&](const char *name, int at, float len) {
        V2 p = add2(ring[at], unit2(c, ring[at]), len);
        out.push_back({name, {p.x, p.y, 0}});
    };
    exo("O2", 1, 1.23f);
    if (base == 'T') {
        exo("O4", 3, 1.23f);
        exo("C7", 4, 1.50f);
    } else {
        exo("N4", 3, 1.34f);
    }
    return out;
}

// Purine (A or G): a pentagon holding N9 on the glycosidic point, fused on
// its C4-C5 edge to a hexagon.
std::vector<LocalAtom> purine(char base)
{
    const double deg = kPi / 180.0;
    const float r5 = (float)(kRingBond / (2 * std::sin(36 * deg)));
    const float a5 = (float)(r5 * std::cos(36 * deg));
    const float a6 = (float)(kRingBond * std::cos(30 * deg));
    V2 g{kGlyX, kGlyY};
    V2 w = rot2({0, -1}, kPurineTurn);
    V2 c5 = add2(g, rot2(w, -108), -r5);
    V2 c6 = add2(c5, w, a5 + a6);
    std::vector<LocalAtom> out;
    struct Corner {
        const char *name;
        float angle;
        bool six;
    };
    constexpr Corner corners[] = {
        {"N9", -108, false}, {"C8", 180, false}, {"N7", 108, false}, {"C5", 36, false},  {"C6", 90, true},
        {"N1", 30, true},    {"C2", -30, true},  {"N3", -90, true},  {"C4", -36, false},
    };
    V2 c6pos{}, c2pos{};
    for (const Corner &k : corners) {
        V2 p = k.six ? add2(c6, rot2(w, k.angle), kRingBond) : add2(c5, rot2(w, k.angle), r5);
        out.push_back({k.name, {p.x, p.y, 0}});
        if (std::string(k.name) == "C6")
            c6pos = p;
        if (std::string(k.name) == "C2")
            c2pos = p;
    }
    auto exo = [&](const char *name, V2 at, float len) {
        V2 p = add2(at, unit2(c6, at), len);
        out.push_back({name, {p.x, p.y, 0}});
    };
    if (base == 'A') {
        exo("N6", c6pos, 1.34f);
    } else {
        exo("O6", c6pos, 1.23f);
        exo("N2", c2pos, 1.34f);
    }
    return out;
}

// All atoms of one nucleotide on the strand-I side of the pair, 5' end first.
// Base atoms kept: the glycosidic nitrogen and the ring atoms on the way to
// the partner base (N1 -> N3 of a pyrimidine, N9 -> C4 -> N1 of a purine).
bool keptBaseAtom(const std::string &name, bool purine)
{
    if (purine)
        return name == "N9" || name == "C4" || name == "N1";
    return name == "N1" || name == "N3";
}

std::vector<LocalAtom> nucleotide(char base)
{
    std::vector<LocalAtom> out;
    for (const Cyl &b : kBackbone) {
        double a = b.phi * kPi / 180.0;
        out.push_back({b.name, {(float)(b.r * std::cos(a)), (float)(b.r * std::sin(a)), b.z}});
    }
    out.push_back({"C1'", {kC1x, kC1y, 0}});
    const bool isPurine = base == 'A' || base == 'G';
    for (const LocalAtom &a : isPurine ? purine(base) : pyrimidine(base))
        if (keptBaseAtom(a.name, isPurine))
            out.push_back(a);
    return out;
}

char complement(char b)
{
    switch (b) {
    case 'A':
        return 'T';
    case 'T':
        return 'A';
    case 'G':
        return 'C';
    default:
        return 'G';
    }
}

// --- helix axis ---------------------------------------------------------------

// One base-pair frame: origin on the axis, e1/e2 across it, t along it.
struct Frame {
    Vec3 o, e1, e2, t;
};

// Frames every kRise along a polyline, carried along without spin
// (parallel transport), starting with e1 = `start` made perpendicular.
std::vector<Frame> framesAlong(const std::vector<Vec3> &path, int pairs, Vec3 start)
{
    std::vector<float> len(path.size(), 0.0f);
    for (size_t i = 1; i < path.size(); i++)
        len[i] = len[i - 1] + mk::length(path[i] - path[i - 1]);
    std::vector<Frame> out;
    size_t seg = 0;
    Vec3 e1{};
    for (int k = 0; k < pairs; k++) {
        float s = k * kRise;
        while (seg + 2 < path.size() && len[seg + 1] < s)
            seg++;
        float f = (s - len[seg]) / (len[seg + 1] - len[seg]);
        Vec3 o = path[seg] + (path[seg + 1] - path[seg]) * f;
        Vec3 t = mk::normalize(path[seg + 1] - path[seg]);
        Vec3 prev = k == 0 ? start : e1;
        e1 = mk::normalize(prev - t * mk::dot(prev, t));
        out.push_back({o, e1, mk::cross(t, e1), t});
    }
    return out;
}

// The flight's look-at curve (13 control points, degree 12), which the long
// duplex follows from its start to the look-ahead point at its end.
constexpr float kFlight[13][3] = {
    {49.799f, 43.348f, 36.318f}, {41.794f, 38.457f, 26.75f},   {35.524f, 34.265f, 19.41f},
    {21.382f, 25.264f, 3.961f},  {5.725f, 26.115f, 3.699f},    {-0.371f, 38.465f, 3.982f},
    {-6.241f, 49.248f, 16.605f}, {-7.804f, 56.12f, 10.255f},   {-14.463f, 61.936f, 8.492f},
    {-21.861f, 66.022f, 7.396f}, {-27.253f, 71.338f, 12.759f}, {-35.686f, 75.703f, 20.118f},
    {-23.32f, 78.554f, 27.965f},
};

Vec3 flightPoint(double t)
{
    double p[3] = {0, 0, 0};
    double binom = 1;
    for (int k = 0; k <= 12; k++) {
        double b = binom * std::pow(t, k) * std::pow(1 - t, 12 - k);
        for (int j = 0; j < 3; j++)
            p[j] += b * kFlight[k][j];
        binom = binom * (12 - k) / (k + 1);
    }
    return {(float)p[0], (float)p[1], (float)p[2]};
}

// The duplex runs along the curve from 0 to 1.1 (the camera's last look-ahead
// point) and 8 Å straight on past each end, so no shot sees a cut end head on.
constexpr double kFlightFrom = 0.0, kFlightTo = 1.1;
constexpr float kOverhang = 8.0f;

std::vector<Vec3> flightAxis()
{
    std::vector<Vec3> pts;
    const int n = 1100;
    for (int i = 0; i <= n; i++)
        pts.push_back(flightPoint(kFlightFrom + (kFlightTo - kFlightFrom) * i / n));
    Vec3 a = mk::normalize(pts[0] - pts[1]), b = mk::normalize(pts[n] - pts[n - 1]);
    pts.insert(pts.begin(), pts[0] + a * kOverhang);
    pts.push_back(pts.back() + b * kOverhang);
    return pts;
}

// The standing duplex: its axis is the z axis, from 27 Å below the origin to
// 47 Å above, the whole height of the spinning shot's view where it crosses
// the origin (the camera looks slightly upward). The flight's
// duplex keeps 36 Å or more from the z axis, so the two never touch.
constexpr int kStandPairs = 23;
constexpr float kStandBottom = -27.0f;

std::vector<Frame> standFrames()
{
    std::vector<Frame> out;
    for (int k = 0; k < kStandPairs; k++)
        out.push_back({{0, 0, kStandBottom + k * kRise}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    return out;
}

// A fixed, deterministic sequence: a small linear congruential stream.
std::string sequence(int n, uint32_t seed)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        s += "ATGC"[(seed >> 24) & 3];
    }
    return s;
}

}  // namespace

namespace {

mk::PdbAtom atom(const std::string &name, char base, char chain, int residueNumber, Vec3 p)
{
    mk::PdbAtom a;
    a.name = name;
    a.residue = std::string("D") + base;
    a.chain = chain;
    a.residueNumber = residueNumber;
    a.position = p;
    a.element = name.substr(0, 1);  // every name here starts with its one-letter element
    return a;
}

Vec3 place(const Frame &f, int k, Vec3 local)
{
    double a = kTwist * k * kPi / 180.0;
    float c = (float)std::cos(a), s = (float)std::sin(a);
    Vec3 x = f.e1 * c + f.e2 * s;
    Vec3 y = f.e2 * c - f.e1 * s;
    return f.o + x * local.x + y * local.y + f.t * local.z;
}

// Both strands of a duplex on the given frames. Strand I gets residues
// first..first+n-1 in chain `c1`, strand II (listed 5'->3', so from the far
// end back) continues in chain `c2`.
void duplex(std::vector<mk::PdbAtom> &out, const std::vector<Frame> &frames, const std::string &seq, char c1,
            int first1, char c2, int first2)
{
    const int n = (int)frames.size();
    for (int k = 0; k < n; k++) {
        char b = seq[k];
        for (const LocalAtom &a : nucleotide(b))
            out.push_back(atom(a.name, b, c1, first1 + k, place(frames[k], k, a.p)));
    }
    for (int i = 0; i < n; i++) {
        int k = n - 1 - i;
        char b = complement(seq[k]);
        for (const LocalAtom &a : nucleotide(b))
            out.push_back(atom(a.name, b, c2, first2 + i, place(frames[k], k, {a.p.x, -a.p.y, -a.p.z})));
    }
}

}  // namespace

std::vector<mk::PdbAtom> buildMolecule()
{
    std::vector<mk::PdbAtom> atoms;
    std::vector<Vec3> axis = flightAxis();
    float total = 0;
    for (size_t i = 1; i < axis.size(); i++)
        total += mk::length(axis[i] - axis[i - 1]);
    int pairs = (int)(total / kRise) + 1;
    // Start with the grooves facing up, where the camera is.
    duplex(atoms, framesAlong(axis, pairs, {0, 0, 1}), sequence(pairs, 0x5eed1u), 'D', 1, 'E', 1);
    duplex(atoms, standFrames(), sequence(kStandPairs, 0x5eed2u), 'F', 1, 'F', 101);
    return atoms;
}
