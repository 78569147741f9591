// Compares a picture in docs/ with the same picture drawn by the build now.
// Two software renderers (or two versions of one) may round a pixel's last
// bit differently, so the check is per block, not per byte: a 16x16 block
// whose mean difference is large is a picture that changed (a cell of the
// contact sheet drawn from other code), which is what makes a docs picture
// stale.
//   docs_compare COMMITTED.png DRAWN.png MAX_BLOCK_MEAN
// Prints the mean difference, the PSNR and the worst block; exits 1 when the
// sizes differ or a block's mean difference (0..255) exceeds MAX_BLOCK_MEAN.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "texture.h"

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: docs_compare COMMITTED.png DRAWN.png MAX_BLOCK_MEAN\n");
        return 2;
    }
    const double bound = atof(argv[3]);
    PNGImage a{}, b{};
    if (decodePNG(argv[1], &a) != 0 || decodePNG(argv[2], &b) != 0)
        return 2;
    int status = 0;
    if (a.width != b.width || a.height != b.height || a.channels < 3 || b.channels < 3) {
        printf("%s is %ux%u (%u channels), %s %ux%u (%u channels)\n", argv[1], a.width, a.height, a.channels, argv[2],
               b.width, b.height, b.channels);
        status = 1;
    } else {
        constexpr unsigned kBlock = 16;
        double sum = 0, sq = 0, worst = 0;
        unsigned worst_x = 0, worst_y = 0;
        for (unsigned by = 0; by < a.height; by += kBlock)
            for (unsigned bx = 0; bx < a.width; bx += kBlock) {
                double block = 0;
                unsigned n = 0;
                for (unsigned y = by; y < by + kBlock && y < a.height; y++)
                    for (unsigned x = bx; x < bx + kBlock && x < a.width; x++)
                        for (unsigned c = 0; c < 3; c++) {
                            const int d = (int)a.pixels[((size_t)y * a.width + x) * a.channels + c] -
                                          (int)b.pixels[((size_t)y * b.width + x) * b.channels + c];
                            block += std::abs(d);
                            sq += (double)d * d;
                            n++;
                        }
                sum += block;
                block /= n;
                if (block > worst) {
                    worst = block;
                    worst_x = bx;
                    // Rows are stored bottom first: report the block from the top.
                    worst_y = by + kBlock > a.height ? 0 : a.height - by - kBlock;
                }
            }
        const double pixels = 3.0 * a.width * a.height;
        const double mse = sq / pixels;
        printf("mean difference %.4f, PSNR %s dB, worst 16x16 block %.2f at x %u y %u (bound %.2f)\n", sum / pixels,
               mse > 0 ? std::to_string(10 * std::log10(255.0 * 255.0 / mse)).c_str() : "inf", worst, worst_x, worst_y,
               bound);
        status = worst > bound ? 1 : 0;
    }
    freePNGImage(&a);
    freePNGImage(&b);
    return status;
}
