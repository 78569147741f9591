// What the Wayland tests read from a frame the demo wrote: its size, and how
// much of it is picture and how much black bar.
//
//   png_stats FILE   prints "W H COLOURS TOP BOTTOM LEFT RIGHT ALL": the
//                    distinct colours of the middle half (a real frame has
//                    hundreds, a cleared one one), the brightest channel
//                    value found along each edge row or column (0: a black
//                    bar), and the distinct colours of the whole image
// Exits 1 when the file is not an 8-bit RGB PNG.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        fprintf(stderr, "png_stats: %s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) {
        fprintf(stderr, "png_stats: %s: %s\n", argv[1], image.message);
        return 1;
    }
    const int w = (int)image.width, h = (int)image.height;
    auto at = [&](int x, int y) { return &px[((size_t)y * w + x) * 3]; };
    auto brightest = [&](int x0, int y0, int dx, int dy, int n) {
        int m = 0;
        for (int i = 0; i < n; i++) {
            const unsigned char *p = at(x0 + i * dx, y0 + i * dy);
            m = std::max({m, (int)p[0], (int)p[1], (int)p[2]});
        }
        return m;
    };
    std::set<unsigned> colours;
    for (int y = h / 4; y < h * 3 / 4; y++)
        for (int x = w / 4; x < w * 3 / 4; x++) {
            const unsigned char *p = at(x, y);
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    std::set<unsigned> all;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char *p = at(x, y);
            all.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    printf("%d %d %zu %d %d %d %d %zu\n", w, h, colours.size(), brightest(0, 0, 1, 0, w), brightest(0, h - 1, 1, 0, w),
           brightest(0, 0, 0, 1, h), brightest(w - 1, 0, 0, 1, h), all.size());
    return 0;
}
