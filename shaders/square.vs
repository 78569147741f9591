#version 150
// Full-screen square shared by the compositing programs and the colony:
// "vertex" is a clip-space corner, uv the matching 0..1 texture coordinate.
//
// For the colony it also decodes the cell positions once per corner instead
// of once per pixel: every pixel would read the same 4 bytes per cell, and a
// software rasteriser pays for each of those reads. Each position becomes a
// 24-bit code, x and y as 12-bit fixed point (x in the high half), the codes
// are sorted so a pixel can visit only the cells within reach in x, and they
// travel packed end to end in 60 flat words: with uv that is 64 output
// components, what every GL 3.2 implementation offers. Programs that do not
// read them never run the loop: their cell count stays 0.
in vec2 vertex;
out vec2 uv;

uniform sampler2D celldata;
uniform int bornedcellnum;
flat out uvec4 cellwords[15];

float digits(int column, int row)
{
    return texelFetch(celldata, ivec2(column, row), 0).r * 255.0;
}

uint fixed12(float v)
{
    return uint(clamp(floor(v * 4095.0 + 0.5), 0.0, 4095.0));
}

void main()
{
    uv = vertex * 0.5 + 0.5;
    gl_Position = vec4(vertex, 0.0, 1.0);

    uint sorted[80];
    int n = min(bornedcellnum, 80);
    for (int i = 0; i < n; i++) {
        // Two base-255 digits per coordinate: rows 0, 1 hold x, rows 2, 3 hold y.
        float x = (digits(i, 0) * 255.0 + digits(i, 1)) / 65535.0;
        float y = (digits(i, 2) * 255.0 + digits(i, 3)) / 65535.0;
        uint code = (fixed12(x) << 12) | fixed12(y);
        int j = i;  // insertion sort
        while (j > 0 && sorted[j - 1] > code) {
            sorted[j] = sorted[j - 1];
            j--;
        }
        sorted[j] = code;
    }
    uint words[60];
    for (int k = 0; k < 60; k++)
        words[k] = 0u;
    for (int i = 0; i < n; i++) {
        uint bit = uint(i) * 24u;
        int w = int(bit >> 5);
        uint s = bit & 31u;
        words[w] |= sorted[i] << s;
        if (s > 8u)
            words[w + 1] |= sorted[i] >> (32u - s);
    }
    for (int g = 0; g < 15; g++)
        cellwords[g] = uvec4(words[4 * g], words[4 * g + 1], words[4 * g + 2], words[4 * g + 3]);
}
