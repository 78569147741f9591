// PDB reader and sphere mesh: at most 10000 atoms, each at a finite position,
// 273 floats and 468 indices each.
#include "fuzz_input.h"
#include "pdb.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = openInput(data, size);
    if (!f)
        return 0;
    PDB pdb;
    // A failed load is judged by pdb.atoms below, so that pointer has to start out null.
    memset(&pdb, 0, sizeof pdb);
    int r = loadPDBStream(&pdb, f, "fuzz.pdb");
    fclose(f);
    if (r != 0) {
        // This path returns without freePDB, so a refused load must leave no atoms behind.
        if (pdb.atoms)
            abort();
        return 0;
    }
    if (pdb.atomnum > PDB_MAX_ATOMS)
        abort();
    for (unsigned long i = 0; i < pdb.atomnum; i++)
        if (!std::isfinite(pdb.atoms[i].px) || !std::isfinite(pdb.atoms[i].py) || !std::isfinite(pdb.atoms[i].pz))
            abort();
    buildPDBMesh(&pdb);
    if (pdb.vcount != 273 * pdb.atomnum || pdb.icount != 468 * pdb.atomnum || pdb.vcount > pdb.vmax)
        abort();
    // An index counts vertices of three floats: one atom's 273 floats make 91 vertices, so 90 is
    // the highest index that passes.
    for (unsigned int i = 0; i < pdb.icount; i++)
        if (pdb.indices[i] * 3 >= pdb.vcount)
            abort();
    freePDB(&pdb);
    return 0;
}
