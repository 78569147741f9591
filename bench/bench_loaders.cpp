// Loader throughput: OBJ parsing against Assimp's OBJ importer on the same file
// in the same run, and PDB load + mesh generation for 10000 atoms.
//   bench_loaders [file.obj] [repetitions]
#include "mesh3d.h"
#include "pdb.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Processor time of this process: the machine is shared, and wall time would
// count the other jobs' turns as ours.
double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

long minorFaults()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Median processor time of f over reps runs; *faults gets the median count
// of pages first touched per run, the part of the cost set by the memory a
// parser fills rather than by its code.
template <typename F>
double medianMs(int reps, F f, long *faults = nullptr)
{
    std::vector<double> t;
    std::vector<long> pf;
    for (int i = 0; i < reps; i++) {
        long fa = minorFaults();
        double a = nowMs();
        f();
        t.push_back(nowMs() - a);
        pf.push_back(minorFaults() - fa);
    }
    std::sort(t.begin(), t.end());
    std::sort(pf.begin(), pf.end());
    if (faults)
        *faults = pf[pf.size() / 2];
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    const char *obj = argc > 1 ? argv[1] : "/usr/share/glmark2/models/bunny.obj";
    int reps = argc > 2 ? atoi(argv[2]) : 9;
    if (access(obj, R_OK) != 0) {
        fprintf(stderr, "%s: not readable (package glmark2-data)\n", obj);
        return 1;
    }

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);

    unsigned int tris = 0;
    long oursFaults = 0, theirsFaults = 0;
    double ours = medianMs(
        reps,
        [&] {
            Mesh3D *m = parseOBJ(obj);
            if (!m) {
                fprintf(stderr, "parse failed\n");
                exit(1);
            }
            tris = m->icount / 3;
            freeMesh3D(m);
        },
        &oursFaults);
    unsigned int assimpTris = 0;
    double theirs = medianMs(
        reps,
        [&] {
            Assimp::Importer imp;
            const aiScene *s = imp.ReadFile(obj, 0);
            if (!s) {
                fprintf(stderr, "assimp: %s\n", imp.GetErrorString());
                exit(1);
            }
            assimpTris = 0;
            for (unsigned i = 0; i < s->mNumMeshes; i++)
                assimpTris += s->mMeshes[i]->mNumFaces;
        },
        &theirsFaults);
    printf("OBJ %s: %u triangles (assimp %u faces)\n", obj, tris, assimpTris);
    printf("  ours   %8.2f ms processor time (median of %d), %ld pages first touched\n", ours, reps, oursFaults);
    printf("  assimp %8.2f ms processor time (median of %d), %ld pages first touched\n", theirs, reps, theirsFaults);
    printf("  ratio assimp/ours %.2fx (goal >= 3x)\n", theirs / ours);

    // 10000 atoms on chain D, written once to a temporary file.
    char path[] = "/tmp/bench_pdb_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        perror("mkstemp");
        return 1;
    }
    FILE *f = fdopen(fd, "w");
    for (int i = 0; i < 10000; i++)
        fprintf(f, "ATOM  %5d  P    DA D%4d    %8.3f%8.3f%8.3f  1.00 20.00           P\n", i % 100000, i % 1000,
                (i % 37) * 1.5, (i % 53) * 1.25, (i % 71) * 0.75);
    fclose(f);
    double loadMs = medianMs(reps, [&] {
        PDB p;
        memset(&p, 0, sizeof p);
        loadPDB(&p, path);
        free(p.atoms);
    });
    unsigned long atoms = 0;
    unsigned int points = 0;
    double meshMs = medianMs(reps, [&] {
        PDB p;
        memset(&p, 0, sizeof p);
        loadPDB(&p, path);
        buildPDBMesh(&p);
        atoms = p.atomnum;
        points = p.vcount / 3;
        freePDB(&p);
    });
    unlink(path);
    printf("PDB %lu atoms -> %u points\n", atoms, points);
    printf("  load          %8.2f ms processor time\n", loadMs);
    printf("  load + mesh   %8.2f ms processor time (goal < 50 ms)\n", meshMs);
    return 0;
}
