// Cell colony: drifting, dividing cells streamed into an 80 x 4 byte texture.
#pragma once
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

struct Cell {
    float xpos, ypos;
    float xspeed, yspeed;
    float divide;
};

struct Cells {
    Cell *cells;
    unsigned int bornedcells;
};

extern Cells cells;
extern GLuint celltexture;
extern GLuint cellbuffer;

void initCells();
int updateCells(double time);
void updatePixelData(double time);
void deleteCells();
