// Act two assets: the bacteriophage, the bacterium, the microscope tube and
// the table that places 127 bacteria in the field.
//
//   gen_microbes            writes data/bacteriophage.obj, data/coli2.obj,
//                           data/tube.obj and data/coliscene.txt
//
// Field coordinates, z up. The modelling kit builds with y up, so every part
// is modelled standing on y and turned onto the field's axes at the end.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "microbes_field.h"
#include "modelkit/mesh.h"
#include "modelkit/obj.h"

using namespace mk;

namespace {

// ---------------------------------------------------------------------------
// Bacteriophage. The block of the last shot packs phages 0.1 apart in x and y
// and 0.2 in z, so the whole phage stays inside 0.09 x 0.09 x 0.19 around its
// origin; its long axis is the field's z, capsid up.
// ---------------------------------------------------------------------------
constexpr float kPhageHeadRadius = 0.030f;  // icosahedral capsid
constexpr float kPhageHeadStretch = 1.2f;   // T4-like capsids are a little prolate
constexpr float kPhageHeadY = 0.058f;       // top of the capsid at about 0.094
constexpr float kPhageCollarY = 0.021f;
constexpr float kPhageSheathTop = 0.018f;
constexpr float kPhageSheathBottom = -0.046f;
constexpr float kPhagePlateY = -0.049f;
constexpr float kPhagePlateRadius = 0.017f;
constexpr float kPhageFibreRadius = 0.0022f;
constexpr Vec3 kPhageFibreKnee = {0.034f, -0.030f, 0.0f};  // first segment rises outward
constexpr Vec3 kPhageFibreFoot = {0.040f, -0.090f, 0.0f};  // second drops to the ground

// The one program that draws every model only sees positions and normals, so
// the microbes carry their kind in the length of their normals: 0.2 for a
// phage, 0.5 for a bacterium, 1 (the usual unit normal) for everything else.
// Interpolation across a face only shortens a normal, and the bands stay apart
// for the crease angles used here (the shader splits at 0.27 and 0.56).
constexpr float kPhageNormalLength = 0.2f;
constexpr float kColiNormalLength = 0.5f;

Mesh tagNormals(Mesh m, float len)
{
    for (Vec3 &n : m.normals)
        n = normalize(n) * len;
    return m;
}

Mesh phageHead()
{
    Mesh head = icosphere(kPhageHeadRadius, 0);
    head = scale(head, {1.0f, kPhageHeadStretch, 1.0f});
    // A vertex of the icosahedron points up, so the capsid shows its five-fold tip.
    return flatNormals(translate(head, {0, kPhageHeadY, 0}));
}

Mesh phageCollar()
{
    return flatNormals(translate(cylinder(0.013f, 0.006f, 6, true), {0, kPhageCollarY, 0}));
}

Mesh phageSheath()
{
    // The contractile sheath is a stack of rings: a ridged lathe profile.
    std::vector<Vec2> profile;
    const int rings = 3;
    float h = (kPhageSheathTop - kPhageSheathBottom) / rings;
    for (int i = 0; i < rings; i++) {
        float y = kPhageSheathBottom + i * h;
        profile.push_back({0.0068f, y});
        profile.push_back({0.0085f, y + 0.5f * h});
    }
    profile.push_back({0.0068f, kPhageSheathTop});
    return smoothNormals(lathe(profile, 6), 50.0f);
}

Mesh phageBasePlate()
{
    return flatNormals(translate(cylinder(kPhagePlateRadius, 0.006f, 6, true), {0, kPhagePlateY, 0}));
}

Mesh phageFibre(float degrees)
{
    // Two straight segments jointed at the knee, as the long tail fibres stand.
    std::vector<Vec3> path = {{kPhagePlateRadius * 0.8f, kPhagePlateY, 0}, kPhageFibreKnee, kPhageFibreFoot};
    Mesh fibre = tube(path, kPhageFibreRadius, 3, {}, false);
    return rotate(fibre, {0, 1, 0}, degrees);
}

Mesh makePhage()
{
    std::vector<Mesh> parts = {phageHead(), phageCollar(), phageSheath(), phageBasePlate()};
    for (int i = 0; i < 6; i++)
        parts.push_back(phageFibre(30.0f + 60.0f * i));
    // Stand the phage on the field's z axis.
    return tagNormals(rotate(merge(parts), {1, 0, 0}, 90.0f), kPhageNormalLength);
}

// ---------------------------------------------------------------------------
// Bacterium: a rod with rounded ends along the field's x axis, about 1.3 long
// with its flagella trailing from one pole, short pili all over. The body's
// radius keeps every vertex beyond 0.15 from the origin (the shader's cue).
// ---------------------------------------------------------------------------
constexpr float kColiRadius = 0.21f;
constexpr float kColiStraight = 0.86f;  // straight part; the caps add 2 * radius
constexpr float kColiPole = 0.5f * kColiStraight + kColiRadius;
constexpr int kColiFlagella = 3;
constexpr float kColiFlagellumLength = 0.75f;
constexpr float kColiFlagellumRadius = 0.012f;

Mesh coliBody()
{
    Mesh body = capsule(kColiRadius, kColiStraight, 18, 6);
    // Modelled along y; the rod lies along x in the field.
    return rotate(body, {0, 0, 1}, -90.0f);
}

Mesh coliFlagellum(int n)
{
    // A loose helix leaving the rear pole, each at its own angle around the axis.
    float around = 2.0f * float(M_PI) * n / kColiFlagella + 0.4f;
    std::vector<Vec3> path;
    const int steps = 14;
    for (int i = 0; i <= steps; i++) {
        float s = float(i) / steps;
        float x = -kColiPole + 0.04f - s * kColiFlagellumLength;
        float spread = 0.09f + 0.16f * s;
        float wave = 0.05f * std::sin(s * 12.0f + n);
        float a = around + 0.35f * s;
        path.push_back({x, (spread + wave) * std::cos(a), (spread + wave) * std::sin(a)});
    }
    std::vector<float> taper;
    for (int i = 0; i <= steps; i++)
        taper.push_back(1.0f - 0.5f * float(i) / steps);
    return tube(path, kColiFlagellumRadius, 4, taper, false);
}

Mesh coliPilus(int n)
{
    // Short straight hairs standing out of the straight part of the rod.
    float x = -0.38f + 0.76f * float((n * 7) % 12) / 11.0f;
    float around = n * 2.39996f;  // golden angle: spread evenly without a pattern
    Mesh pilus = cone(0.006f, 0.002f, 0.09f, 4, false);
    pilus = translate(pilus, {0, kColiRadius + 0.04f, 0});
    pilus = rotate(pilus, {1, 0, 0}, around * 180.0f / float(M_PI));
    return translate(pilus, {x, 0, 0});
}

Mesh makeColi()
{
    std::vector<Mesh> parts = {coliBody()};
    for (int i = 0; i < kColiFlagella; i++)
        parts.push_back(coliFlagellum(i));
    for (int i = 0; i < 14; i++)
        parts.push_back(coliPilus(i));
    return tagNormals(merge(parts), kColiNormalLength);
}

// ---------------------------------------------------------------------------
// Microscope tube, modelled in field coordinates (the scene draws it with the
// camera matrix alone). It is a straight ribbed barrel on the first stretch of
// the flight path: the camera starts inside it and leaves through its mouth.
// ---------------------------------------------------------------------------
Mesh makeTube()
{
    using namespace field;
    Vec3 axis = kTubeMouth - kTubeBack;
    float len = length(axis);
    // Profile from the mouth back to the closed end, so the lathe's normals
    // face the axis: the camera sees the inside.
    std::vector<Vec2> profile;
    profile.push_back({kTubeRadius + 0.25f, len + 0.06f});  // outer lip of the mouth
    profile.push_back({kTubeRadius + 0.18f, len});
    profile.push_back({kTubeRadius, len});
    profile.push_back({kTubeRadius, len});  // crease at the lip
    const int ribs = 12;
    float step = len / (ribs + 1);
    for (int i = ribs; i >= 1; i--) {
        float y = i * step;
        profile.push_back({kTubeRadius, y + 0.12f});
        profile.push_back({kTubeRadius - 0.05f, y + 0.05f});
        profile.push_back({kTubeRadius - 0.05f, y - 0.05f});
        profile.push_back({kTubeRadius, y - 0.12f});
    }
    profile.push_back({kTubeRadius, 0});
    profile.push_back({kTubeRadius, 0});  // crease at the back
    profile.push_back({0, 0});            // closed end
    Mesh barrel = smoothNormals(lathe(profile, 36), 40.0f);
    // Turn the lathe's y axis onto the flight direction and move it into place.
    Vec3 dir = normalize(axis);
    Vec3 turn = cross({0, 1, 0}, dir);
    float degrees = std::acos(dir.y) * 180.0f / float(M_PI);
    barrel = rotate(barrel, normalize(turn), degrees);
    return translate(barrel, kTubeBack);
}

bool writeTable(const char *path, const std::vector<field::Bacterium> &bacteria)
{
    FILE *f = std::fopen(path, "w");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write\n", path);
        return false;
    }
    for (const field::Bacterium &b : bacteria)
        std::fprintf(f, "%.4f %.4f %.4f %.4f %.4f %.4f\n", b.pos.x, b.pos.y, b.pos.z, b.rot.x, b.rot.y, b.rot.z);
    return std::fclose(f) == 0;
}

}  // namespace

int main()
{
    std::vector<field::Bacterium> bacteria = field::placeBacteria();
    if (bacteria.size() != field::kBacteriaCount) {
        std::fprintf(stderr, "coliscene: only %zu of %d bacteria found room\n", bacteria.size(), field::kBacteriaCount);
        return 1;
    }
    bool ok = writeOBJ("data/bacteriophage.obj", makePhage());
    ok = writeOBJ("data/coli2.obj", makeColi()) && ok;
    ok = writeOBJ("data/tube.obj", makeTube()) && ok;
    ok = writeTable("data/coliscene.txt", bacteria) && ok;
    return ok ? 0 : 1;
}
