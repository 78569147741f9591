// Molecule from a Protein Data Bank subset, drawn as one sphere per atom.
//
// Only ATOM/HETATM records whose chain token holds D, E or F are kept, at most
// 10000 atoms; fields are found by blanks, not by columns. Each atom becomes
// a sphere of radius 1 sampled every 0.5 rad: 91 points and 468 indices.
#pragma once
#include "gl.h"
#include <cstdio>

struct ATOM {
    float px, py, pz;
};

constexpr unsigned long PDB_MAX_ATOMS = 10000;
// Eight atoms' spheres a run.
constexpr unsigned int kPDBChunkIndices = 8 * 468;

struct PDB {
    unsigned long atomnum;
    ATOM *atoms;
    GLfloat *vertices;
    GLfloat *normals;
    GLfloat *colors;
    GLuint *indices;
    unsigned int vcount, ncount, ccount;
    unsigned int icount;
    unsigned int vmax;
    unsigned int imax;
    GLuint vao;
    GLuint vbo[4];
    // Bounding spheres (x, y, z, radius) of the triangles in runs of
    // kPDBChunkIndices indices, in index order, set by buildPDBMesh for its
    // first chunkedindices indices: a draw of the view leaves out the runs
    // wholly outside it (0 runs: none known) and draws any indices added since.
    unsigned int chunkcount, chunkedindices;
    float chunkbounds[(PDB_MAX_ATOMS * 468 + kPDBChunkIndices - 1) / kPDBChunkIndices][4];
    // For drawing front faces only (drawPDBInView): each bounded triangle's
    // plane (unit normal towards the side it is seen clockwise from, and its
    // offset), made at the first such draw; the indices kept for a frame and
    // the element buffer they go in. freePDB releases them.
    float *planes;
    GLuint *frontindices;
    GLuint frontbuffer;
};

// 0 on success, -1 when the file cannot be opened or is refused (a kept record
// cut short; one line on stderr names the file and line; the record is then
// not touched), -2 when atoms cannot be allocated.
int loadPDB(PDB *pdb, const char *filename);
// The same from an open stream; name is used in messages only.
int loadPDBStream(PDB *pdb, FILE *f, const char *name);
// CPU half of generateMesh: the spheres of all atoms, no GL.
void buildPDBMesh(PDB *pdb);
void generateMesh(PDB *pdb);
// GL half of generateMesh: the built spheres into a new vertex array and buffers.
void uploadPDBMesh(PDB *pdb);
void generateSpheres(PDB *pdb, float posx, float posy, float posz, float r, float step);
void lazyRealloc(PDB *pdb);
void drawPDB(const PDB &pdb);
// The same, without the runs of triangles that lie wholly outside the view of
// perspective * modelview (the model matrix the molecule is drawn with): the
// same pixels, fewer triangles sent. The whole molecule when no runs are known.
// With frontOnly, for a GL that culls back faces with clockwise ones in front
// (the loader's winding seen from outside), the triangles that face away from
// the eye by more than a margin are left out too, from a list of indices
// written for the frame.
void drawPDBInView(PDB &pdb, const float *perspective, const float *modelview, bool frontOnly = false);
// Releases the atoms, the GPU objects and the CPU-side mesh arrays.
void freePDB(PDB *pdb);
