// The colony's field, one cell at a time: each cell drawn as the square of
// its reach at each of its nine torus copies (the dish repeats every unit),
// six corners from the vertex number, 54 to a cell. A pixel then pays for
// the few cells that reach it instead of walking the list, which a software
// rasteriser without real branches pays for in full. The position decodes
// as the one-pass program's does.
uniform sampler2D celldata;
uniform float reach;
uniform float aspect;  // width over height
flat out vec2 centre;

float digits(int column, int row)
{
    return texelFetch(celldata, ivec2(column, row), 0).r * 255.0;
}

float fixed12(float v)
{
    return clamp(floor(v * 4095.0 + 0.5), 0.0, 4095.0) / 4095.0;
}

void main()
{
    int square = gl_VertexID / 6, corner = gl_VertexID % 6;
    int i = square / 9, copy = square % 9;
    float x = (digits(i, 0) * 255.0 + digits(i, 1)) / 65535.0;
    float y = (digits(i, 2) * 255.0 + digits(i, 3)) / 65535.0;
    centre = vec2(fixed12(x), fixed12(y)) + vec2(float(copy % 3 - 1), float(copy / 3 - 1));
    // Two triangles: corners 0 1 2 and 2 1 3 of the square, as bits (x, y).
    const int kCorners[6] = int[6](0, 1, 2, 2, 1, 3);
    int bits = kCorners[corner];
    vec2 vertex = vec2(float(bits & 1), float(bits >> 1)) * 2.0 - 1.0;
    vec2 p = centre + vertex * reach;
    // The screen spans the dish's width, centred on (0.5, 0.5).
    vec2 uv = vec2(0.5) + (p - vec2(0.5)) * vec2(1.0, aspect);
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
