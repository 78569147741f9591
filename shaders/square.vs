// Full-screen square shared by the compositing programs and the colony:
// "vertex" is a clip-space corner, uv the matching 0..1 texture coordinate.
//
// For the colony it also decodes the cell positions once per corner instead
// of once per pixel: every pixel would read the same 4 bytes per cell, and a
// software rasteriser pays for each of those reads. Each position becomes a
// 24-bit code, x and y as 12-bit fixed point (x in the high half), and the
// codes are sorted so a pixel can visit only the cells within reach in x.
// They travel in 15 flat uvec4 slots: slot k holds codes 5k to 5k+4 in its
// low 120 bits, so one slot read yields five cells, and the spare top bytes
// of slots 3j, 3j+1, 3j+2 hold code 75+j, low byte first. With uv that is 64
// output components, what every GL 3.2 implementation offers. Programs that
// do not read them never run the loop: their cell count stays 0.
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
    for (int i = 0; i < 80; i++)
        sorted[i] = 0u;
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
    for (int k = 0; k < 15; k++) {
        uint c0 = sorted[5 * k], c1 = sorted[5 * k + 1], c2 = sorted[5 * k + 2];
        uint c3 = sorted[5 * k + 3], c4 = sorted[5 * k + 4];
        uint spare = (sorted[75 + k / 3] >> (8u * uint(k % 3))) & 0xFFu;
        cellwords[k] = uvec4(c0 | (c1 << 24), (c1 >> 8) | (c2 << 16), (c2 >> 16) | (c3 << 8), c4 | (spare << 24));
    }
}
