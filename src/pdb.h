// Molecule from a Protein Data Bank subset, drawn as one sphere per atom.
#pragma once
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

struct ATOM {
    float px, py, pz;
};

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
};

// 0 on success, -1 when the file cannot be opened, -2 when atoms cannot be allocated.
int loadPDB(PDB *pdb, const char *filename);
// CPU half of generateMesh: the spheres of all atoms, no GL.
void buildPDBMesh(PDB *pdb);
void generateMesh(PDB *pdb);
void generateSpheres(PDB *pdb, float posx, float posy, float posz, float r, float step);
void lazyRealloc(PDB *pdb);
void drawPDB(PDB pdb);
void freePDB(PDB *pdb);
