// PNG decoder: any bytes give a refusal or a block of width*height*channels bytes.
#include "assetfile.h"
#include "fuzz_input.h"
#include "texture.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = openInput(data, size);
    if (!f)
        return 0;
    PNGImage img;
    int r = decodePNGStream(f, "fuzz.png", &img);
    fclose(f);
    if (r == 0) {
        if (img.channels != 1 && img.channels != 3 && img.channels != 4)
            abort();
        // Nothing larger than an image may declare comes out decoded.
        if (img.width > kMaxImageSide || img.height > kMaxImageSide ||
            (unsigned long long)img.width * img.height > kMaxImagePixels)
            abort();
        // Touch the whole block so a short allocation shows up.
        size_t n = (size_t)img.width * img.height * img.channels;
        unsigned sum = 0;
        for (size_t i = 0; i < n; i++)
            sum += img.pixels[i];
        if (sum == 0xffffffffu && n == 1)
            abort();  // cannot happen; keeps the reads
        freePNGImage(&img);
    } else if (img.pixels) {
        abort();
    }
    return 0;
}
