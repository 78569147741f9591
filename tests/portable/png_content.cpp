// Prints "WIDTH HEIGHT COLOURS" of a PNG file: its size and how many
// different RGB colours it holds, so a script can tell a drawn frame from an
// empty one. Status 1 when the file is no readable PNG.
#include <png.h>

#include <cstdio>
#include <set>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }
    std::set<unsigned> colours;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        colours.insert(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    printf("%u %u %zu\n", image.width, image.height, colours.size());
    return 0;
}
