// Act two: bacteria and bacteriophages.
#include "quillox.h"

// The functions here have empty bodies, so calling a scene of this act draws nothing and changes
// no state.
void drawColi(float *) {}
void drawPhage(float *, float, float, float, float, float, float) {}
void came_from_microscope(double) {}
void flying_phage_0(double) {}
void flying_phage_1(double) {}
void flying_phage_2(double) {}
void lots_of_phage(double) {}
void lissajou_phage(double) {}
void torusknot_phage(double) {}
void phagefield(double) {}
