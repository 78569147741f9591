// Wavefront OBJ writer.
#include "obj.h"

#include <cmath>
#include <cstdio>

namespace mk {

namespace {

// Inclusive limit for positions and uvs; normals are not held to it. At the limit a number takes
// 16 characters with its leading space, as in " -1000000.000000".
constexpr float kMaxCoordinate = 1e6f;

// Compares the printed text, not f itself, because tiny negatives such as -0.0000001 also round to
// "-0.000000".
void appendNumber(std::string &out, float f)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, " %.6f", double(f));
    // "-0.000000" would differ from "0.000000" only by the sign of nothing
    if (std::string(buf) == " -0.000000")
        std::snprintf(buf, sizeof buf, " %.6f", 0.0);
    out += buf;
}

}  // namespace

std::string formatOBJ(const Mesh &mesh, std::string *why)
{
    // Must come first: the loops below index normals and uvs by position, and a NaN would slip
    // through the fabs comparisons.
    if (!valid(mesh, why))
        return {};
    for (const Vec3 &p : mesh.positions)
        if (std::fabs(p.x) > kMaxCoordinate || std::fabs(p.y) > kMaxCoordinate || std::fabs(p.z) > kMaxCoordinate) {
            if (why)
                *why = "a coordinate is beyond 1e6";
            return {};
        }
    for (const Vec2 &t : mesh.uvs)
        if (std::fabs(t.x) > kMaxCoordinate || std::fabs(t.y) > kMaxCoordinate) {
            if (why)
                *why = "a texture coordinate is beyond 1e6";
            return {};
        }
    std::string out;
    out.reserve(mesh.positions.size() * 100 + mesh.triangles.size() * 40);
    out += "# modelkit mesh: " + std::to_string(mesh.positions.size()) + " vertices, " +
           std::to_string(mesh.triangles.size()) + " triangles\n";
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vec3 &p = mesh.positions[i], &n = mesh.normals[i];
        const Vec2 &t = mesh.uvs[i];
        out += "v";
        appendNumber(out, p.x), appendNumber(out, p.y), appendNumber(out, p.z);
        out += "\nvt";
        appendNumber(out, t.x), appendNumber(out, t.y);
        out += "\nvn";
        appendNumber(out, n.x), appendNumber(out, n.y), appendNumber(out, n.z);
        out += "\n";
    }
    for (const Tri &t : mesh.triangles) {
        char buf[128];
        // Each vertex wrote one v, vt and vn, so one number serves all three: {0, 1, 2} gives "f
        // 1/1/1 2/2/2 3/3/3".
        unsigned long a = t.a + 1ul, b = t.b + 1ul, c = t.c + 1ul;
        std::snprintf(buf, sizeof buf, "f %lu/%lu/%lu %lu/%lu/%lu %lu/%lu/%lu\n", a, a, a, b, b, b, c, c, c);
        out += buf;
    }
    return out;
}

bool writeOBJ(const std::string &path, const Mesh &mesh)
{
    std::string why;
    std::string text = formatOBJ(mesh, &why);
    // Empty can only mean refusal, since success yields at least the header line. Nothing has been
    // opened yet, so an existing file keeps its contents.
    if (text.empty()) {
        std::fprintf(stderr, "writeOBJ %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    // Binary mode stops Windows from turning "\n" into "\r\n".
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "writeOBJ %s: cannot open for writing\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so it runs even after a short write; it also flushes, so a full disk may
    // only show up here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "writeOBJ %s: write failed\n", path.c_str());
    return ok;
}

}  // namespace mk
