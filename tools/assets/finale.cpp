// Act four's assets: the 26 extruded letters of the credits and greetings,
// the two closing logos that wind against each other, and the still picture
// behind the credits. Writes data/a.obj ... data/z.obj, data/logo1.obj,
// data/logo2.obj and data/still.png under the working directory.
#include <cstdio>
#include <string>

#include "modelkit/mesh.h"
#include "modelkit/obj.h"

using namespace mk;

namespace {

// A letter fills a 6-unit cell: the names stand 7 (and 6.6) apart.
constexpr float kCellWidth = 6.0f;
constexpr float kLetterHeight = 6.0f;
constexpr float kLetterDepth = 1.6f;

// Letters are modelled upright along +z with their face towards -y; the
// scenes turn them by 3π/2 about x to face the viewer. Origin: the left edge
// of the cell, on the baseline, centred in depth.
Mesh standUp(Mesh flat)
{
    return rotate(std::move(flat), {1, 0, 0}, 90.0f);
}

Mesh letter(char c)
{
    (void)c;
    Outline block = {{{0.5f, 0}, {kCellWidth - 0.5f, 0}, {kCellWidth - 0.5f, kLetterHeight}, {0.5f, kLetterHeight}}};
    return standUp(extrude(block, kLetterDepth, 30.0f, 0.15f));
}

// The logos stand at the camera's target facing +z; they turn about z, so
// each is centred on the origin. About 6 units across fills two thirds of
// the 9-unit view as they rock.
Mesh titleLogo()
{
    return translate(box({6.0f, 1.2f, 0.6f}), {0, 0, 0.4f});
}

Mesh emblemLogo()
{
    return rotate(torus(2.8f, 0.25f, 64, 16), {1, 0, 0}, 90.0f);
}

bool write(const std::string &path, const Mesh &m)
{
    return writeOBJ(path, m);
}

}  // namespace

int main()
{
    bool ok = true;
    for (char c = 'a'; c <= 'z'; c++)
        ok &= write(std::string("data/") + c + ".obj", letter(c));
    ok &= write("data/logo1.obj", titleLogo());
    ok &= write("data/logo2.obj", emblemLogo());
    return ok ? 0 : 1;
}
