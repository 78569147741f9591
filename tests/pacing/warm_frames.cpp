// A run from 0 at a few frames per second, drawn as the demo draws it onto a
// 64x48 window, each frame's pixels hashed: "cold" starts without the
// warm-up, "warm" as the demo starts. tests/pacing/warm_leaves_no_trace.sh
// compares the two lists, which must be the same line for line.
//
//   warm_frames cold|warm FPS UNTIL
//
// Before the frames it prints how many instants the warm-up drew, so the
// comparison can tell that it ran.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quillox.h"
#include "vl_start.h"

int main(int argc, char **argv)
{
    if (argc != 4 || (strcmp(argv[1], "cold") && strcmp(argv[1], "warm"))) {
        fprintf(stderr, "usage: warm_frames cold|warm FPS UNTIL\n");
        return 2;
    }
    const double fps = atof(argv[2]), until = atof(argv[3]);
    VlStart start;
    start.program = "warm_frames";
    start.width = 64;
    start.height = 48;
    start.warm = !strcmp(argv[1], "warm");
    if (vlStart(start) != VL_STARTED)
        return 1;
    printf("warm-up: %d instants\n", vl_warm_instants);

    std::vector<unsigned char> pixels(64 * 48 * 4);
    for (long k = 0; k / fps <= until; k++) {
        const double t = k / fps;
        PlayQuillox(t);
        glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // FNV-1a over the frame's bytes.
        uint64_t h = 1469598103934665603ull;
        for (unsigned char b : pixels)
            h = (h ^ b) * 1099511628211ull;
        printf("%.3f %016llx\n", t, (unsigned long long)h);
    }
    vlStop();
    return 0;
}
