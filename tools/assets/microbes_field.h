// Where the bacteria of act two stand. The field surrounds the phage shots;
// each shot keeps its camera path, its phages and its line of sight free, and
// the bacteria fill everything else, scattered at random from a fixed seed.
#pragma once

#include <vector>

#include "modelkit/mesh.h"

namespace field {

constexpr int kBacteriaCount = 127;

// The microscope tube: a straight barrel along the first stretch of the
// flight out of the microscope, from 2 units behind its first point to the
// point the camera reaches at 15% of the path (about 0.53 s), where it leaves.
constexpr mk::Vec3 kTubeBack = {0.660f, -15.530f, 7.057f};
constexpr mk::Vec3 kTubeMouth = {0.691f, -11.397f, 4.665f};
constexpr float kTubeRadius = 0.75f;

struct Bacterium {
    mk::Vec3 pos;
    mk::Vec3 rot;  // radians, the three angles of the scene's rotate()
};

// A region no bacterium centre may enter: the segment a..b widened by radius.
struct KeepOut {
    mk::Vec3 a, b;
    float radius;
};

// Every keep-out region of the act's shots.
std::vector<KeepOut> keepOuts();
// Distance from p to the segment a..b.
float segmentDistance(mk::Vec3 p, mk::Vec3 a, mk::Vec3 b);
// The 127 bacteria (fewer only if the field has no room left, which the
// generator refuses).
std::vector<Bacterium> placeBacteria();

}  // namespace field
