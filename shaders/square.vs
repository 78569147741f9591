#version 150
// Full-screen square shared by the compositing programs and the colony:
// "vertex" is a clip-space corner, uv the matching 0..1 texture coordinate.
//
// For the colony it also decodes the cell positions once per corner instead
// of once per pixel: every pixel would read the same 4 bytes per cell, and a
// software rasteriser pays for each of those reads. The positions reach the
// fragment stage as flat values, x and y as 12-bit fixed point packed into
// one float (x·4096 + y stays below 2^24, so it is exact), sorted by x so a
// pixel can visit only the cells within reach. Programs that do not read
// them never run the loop: their cell count stays 0.
in vec2 vertex;
out vec2 uv;

uniform sampler2D celldata;
uniform int bornedcellnum;
flat out vec4 cellpack[20];

float digits(int column, int row)
{
    return texelFetch(celldata, ivec2(column, row), 0).r * 255.0;
}

void main()
{
    uv = vertex * 0.5 + 0.5;
    gl_Position = vec4(vertex, 0.0, 1.0);

    float sorted[80];
    int n = min(bornedcellnum, 80);
    for (int i = 0; i < n; i++) {
        // Two base-255 digits per coordinate: rows 0, 1 hold x, rows 2, 3 hold y.
        float x = (digits(i, 0) * 255.0 + digits(i, 1)) / 65535.0;
        float y = (digits(i, 2) * 255.0 + digits(i, 3)) / 65535.0;
        float code = min(floor(x * 4095.0 + 0.5), 4095.0) * 4096.0 + min(floor(y * 4095.0 + 0.5), 4095.0);
        // Insertion sort: x is the high part of the code.
        int j = i;
        while (j > 0 && sorted[j - 1] > code) {
            sorted[j] = sorted[j - 1];
            j--;
        }
        sorted[j] = code;
    }
    for (int g = 0; g < 20; g++)
        cellpack[g] = vec4(0.0);
    for (int i = 0; i < n; i++)
        cellpack[i / 4][i % 4] = sorted[i];
}
