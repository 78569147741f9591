// Act one: the kitchen, the rat and the flight into the microscope.
#include "quillox.h"

void drawKitchen(float *, int) {}
void drawRat(float *, double, int) {}
void kitchen_stage1(double) {}
void kitchen_stage2(double) {}
void kitchen_ratview(double) {}
void kitchen_lampblink(double) {}
void kitchen_lampblink2(double) {}
void kitchen_fisheye(double) {}
void kitchen_in_green1(double) {}
void kitchen_in_green2(double) {}
void go_to_microscope(double) {}
