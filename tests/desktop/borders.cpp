// Looks for holes at the edges of rendered frames: a run of pure-black pixels
// along any of the four borders, such as the wedges a wide-angle view leaves
// where its geometry stops short of the frame's corners.
//   borders MAX FILE.png...   prints, per file, the longest black run on each
//                             border (top bottom left right) and exits 1 when
//                             any run is longer than MAX pixels
#include <cstdio>
#include <cstdlib>

#include "texture.h"

namespace {

bool black(const PNGImage &img, unsigned x, unsigned y)
{
    const unsigned char *p = img.pixels + ((size_t)y * img.width + x) * img.channels;
    for (unsigned c = 0; c < img.channels && c < 3; c++)
        if (p[c] != 0)
            return false;
    return true;
}

// The longest black run along n pixels, where pixel i is at at(i).
template <class At>
int longestRun(unsigned n, At at)
{
    int best = 0, run = 0;
    for (unsigned i = 0; i < n; i++) {
        run = at(i) ? run + 1 : 0;
        if (run > best)
            best = run;
    }
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: borders MAX FILE.png...\n");
        return 2;
    }
    int max = atoi(argv[1]);
    int bad = 0, worst = 0;
    for (int i = 2; i < argc; i++) {
        PNGImage img{};
        if (decodePNG(argv[i], &img) != 0)
            return 2;
        unsigned w = img.width, h = img.height;
        // Rows are stored bottom first: row h-1 is the top of the picture.
        int top = longestRun(w, [&](unsigned x) { return black(img, x, h - 1); });
        int bottom = longestRun(w, [&](unsigned x) { return black(img, x, 0); });
        int left = longestRun(h, [&](unsigned y) { return black(img, 0, y); });
        int right = longestRun(h, [&](unsigned y) { return black(img, w - 1, y); });
        freePNGImage(&img);
        int most = top > bottom ? top : bottom;
        most = most > left ? most : left;
        most = most > right ? most : right;
        worst = most > worst ? most : worst;
        bool over = most > max;
        bad += over;
        printf("%s %s: black runs top %d bottom %d left %d right %d\n", over ? "FAIL" : "ok", argv[i], top, bottom,
               left, right);
    }
    printf("%d of %d frames with a black run longer than %d at a border (longest %d)\n", bad, argc - 2, max, worst);
    return bad ? 1 : 0;
}
