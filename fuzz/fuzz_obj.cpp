// OBJ parser: any bytes give a refusal or a mesh whose indices lie inside it
// and whose numbers are all finite.
#include "fuzz_input.h"
#include "mesh3d.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = openInput(data, size);
    if (!f)
        return 0;
    Mesh3D *m = parseOBJStream(f, "fuzz.obj");
    fclose(f);
    if (m) {
        for (unsigned int i = 0; i < m->icount; i++)
            if (m->indices[i] * 3 >= m->vcount)
                abort();
        if (m->ncount != m->vcount || m->ccount * 3 != m->vcount * 4 || m->tcount * 3 != m->vcount * 2)
            abort();
        for (unsigned int i = 0; i < m->vcount; i++)
            if (!std::isfinite(m->vertices[i]) || !std::isfinite(m->normals[i]))
                abort();
        for (unsigned int i = 0; i < m->tcount; i++)
            if (!std::isfinite(m->texcoords[i]))
                abort();
        freeMesh3D(m);
    }
    return 0;
}
