// Polygon triangulation through GLU's tessellator: it copes with holes,
// concave loops and touching contours, which glyph outlines are full of.
#include "mesh.h"

#include <GL/glu.h>

#include <array>
#include <deque>
#include <map>

namespace mk {

namespace {

// GLU passes this to each callback as the polygon data. The corners are addresses into points, so
// they are usable only while this object lives.
struct TessState {
    std::deque<std::array<double, 3>> points;  // deque: pointers stay valid as it grows
    std::vector<const double *> corners;       // three per triangle, in output order
    bool failed = false;
};

void GLAPIENTRY onBegin(GLenum, void *) {}
void GLAPIENTRY onEnd(void *) {}
void GLAPIENTRY onEdgeFlag(GLboolean, void *) {}  // its presence makes GLU emit plain triangles
void GLAPIENTRY onVertex(void *vertex, void *data)
{
    static_cast<TessState *>(data)->corners.push_back(static_cast<const double *>(vertex));
}
// GLU calls this where edges cross or points merge and a new vertex is needed; without it such
// outlines end in an error. The coords array is gone after the call, hence the copy. The blend
// weights are unused because position is all a vertex carries here.
void GLAPIENTRY onCombine(GLdouble coords[3], void *[4], GLfloat[4], void **out, void *data)
{
    auto *s = static_cast<TessState *>(data);
    s->points.push_back({coords[0], coords[1], coords[2]});
    *out = s->points.back().data();
}
void GLAPIENTRY onError(GLenum, void *data)
{
    static_cast<TessState *>(data)->failed = true;
}

}  // namespace

Mesh triangulate(const Outline &outline)
{
    TessState s;
    GLUtesselator *tess = gluNewTess();
    if (!tess)
        return {};
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, (_GLUfuncptr)onBegin);
    gluTessCallback(tess, GLU_TESS_END_DATA, (_GLUfuncptr)onEnd);
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, (_GLUfuncptr)onEdgeFlag);
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, (_GLUfuncptr)onVertex);
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, (_GLUfuncptr)onCombine);
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, (_GLUfuncptr)onError);
    // With the odd rule the direction of a loop does not matter: a point inside both an outer loop
    // and an inner one has winding 2 or 0, both even, so it is a hole.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // Giving the normal tells GLU that the outline lies in the xy plane and spares it working out
    // one from the points.
    gluTessNormal(tess, 0, 0, 1);
    gluTessBeginPolygon(tess, &s);
    for (const auto &loop : outline) {
        if (loop.size() < 3)
            continue;
        gluTessBeginContour(tess);
        for (const Vec2 &p : loop) {
            s.points.push_back({p.x, p.y, 0.0});
            // The pointer goes in twice, as the coordinates to read and as the handle that
            // onVertex gets back. It must stay valid until gluTessEndPolygon.
            gluTessVertex(tess, s.points.back().data(), s.points.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    Mesh m;
    // Corners collected before an error are dropped, so the caller gets either a whole mesh or an
    // empty one.
    if (s.failed)
        return m;
    // Vertices are shared by address, not by value: triangles meeting at one input point use one
    // index, while two input points at equal coordinates have separate keys.
    std::map<const double *, uint32_t> index;
    auto vertexOf = [&](const double *p) {
        auto it = index.find(p);
        if (it != index.end())
            return it->second;
        Vec3 pos{float(p[0]), float(p[1]), 0};
        m.positions.push_back(pos);
        m.normals.push_back({0, 0, 1});
        m.uvs.push_back({pos.x, pos.y});
        uint32_t i = uint32_t(m.positions.size() - 1);
        index.emplace(p, i);
        return i;
    };
    for (size_t i = 0; i + 2 < s.corners.size(); i += 3) {
        const double *a = s.corners[i], *b = s.corners[i + 1], *c = s.corners[i + 2];
        // Twice the signed area, negative for clockwise corners. For (0,0), (0,1), (1,0) it is -1,
        // so b and c swap and the triangle faces +z like its normals.
        double area = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
        // slivers are kept: dropping one would open a crack beside its neighbours
        uint32_t ia = vertexOf(a), ib = vertexOf(b), ic = vertexOf(c);
        m.triangles.push_back(area >= 0 ? Tri{ia, ib, ic} : Tri{ia, ic, ib});
    }
    return m;
}

}  // namespace mk
