// Bone file: any bytes give an empty bone or vertices with finite weights that
// pose inside a mesh of 64 vertices.
#include "bone.h"
#include "fuzz_input.h"
#include "matrix.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = openInput(data, size);
    if (!f)
        return 0;
    Bone *b = createBone(0, 0, 0, 0, 0, 0);
    int r = loadVertexWeightStream(b, f, "fuzz.txt");
    fclose(f);
    if (r != 0 && b->vertnum != 0)
        abort();
    if (!std::isfinite(b->tailx) || !std::isfinite(b->taily) || !std::isfinite(b->tailz))
        abort();
    for (unsigned int i = 0; i < b->vertnum; i++)
        if (!std::isfinite(b->verts[i].weight))
            abort();
    float mesh[64 * 3];
    for (int i = 0; i < 64 * 3; i++)
        mesh[i] = (float)i;
    fillBoneVertex(b, mesh, 64 * 3);
    float m[16];
    rotate(m, 0.3f, 0.2f, 0.1f);
    recalculateVertex(b, mesh, m);
    deleteBone(b);
    return 0;
}
