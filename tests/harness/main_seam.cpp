// The real entry point under another name, so a test can call it with the
// launcher, the demo and the music replaced by recorders.
#define main vesperlume_main
#include "../../src/platform/linux/main.cpp"
