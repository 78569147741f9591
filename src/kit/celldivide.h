// Cell colony: drifting, dividing cells streamed into an 80 x 4 byte texture.
//
// Up to 80 cells; each divides when its timer runs out (new timers in [0, 3)
// s, new speeds in [-0.05, 0.05) per axis, from drand48). Column i of the
// texture holds cell i: rows 0/1 the high/low base-255 digits of xpos*65535,
// rows 2/3 those of ypos.
#pragma once
#include "gl.h"

struct Cell {
    float xpos, ypos;
    float xspeed, yspeed;
    float divide;
};

struct Cells {
    Cell *cells;
    unsigned int bornedcells;
};

constexpr unsigned int CELLS_MAX = 80;
constexpr unsigned int CELLS_TEXTURE_ROWS = 4;

extern Cells cells;
extern GLuint celltexture;
extern GLuint cellbuffer;

void initCells();
// The GL half of initCells: a new texture and buffer, the colony untouched
// (after a lost context; the next update writes every born cell).
void createCellObjects();
int updateCells(double time);
void updatePixelData(double time);
// Back to the one cell initCells makes, its step clock at 0, as before the
// colony's first frame (for a player that seeks).
void restartCells();
// Frees the texture, the buffer and the cell array.
void deleteCells();

// GL-free pieces of the step, for tests: the two bytes of a position, and one
// pass over the colony by `interval` seconds writing the 320 position bytes
// (bytes may be null to only step).
void codePosition(float v, unsigned char *high, unsigned char *low);
void stepCells(Cells *colony, double interval, unsigned char *bytes);
