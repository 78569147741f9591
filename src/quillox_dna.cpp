// Act three: twisting DNA columns, the molecule, the flight over the DNA.
#include "quillox.h"

void drawspiral(GLuint, float, float, float, float) {}
void dnatwist(double) {}
void realdna(double) {}
void overthedna(double) {}
