// Writes the kitchen act's painted pictures through the modelling kit's PNG writer.
#include <cstddef>

#include "kitchen_common.h"
#include "modelkit/image.h"

bool savePicture(const std::string &path, const Picture &p)
{
    mk::Image img = mk::makeImage(p.width, p.height, 3);
    for (size_t i = 0; i < p.rgb.size(); i++)
        img.pixels[i] = p.rgb[i] / 255.0f;
    return mk::writePNG(path, img);
}
