// Act four: credits, the dividing colony, greetings and the closing logos.
#include "quillox.h"

void credits(double) {}
void greetings(double) {}
void celldivide(double) {}
void ende(float) {}
