// The dividing colony under a phase-contrast microscope. Column i of celldata
// holds cell i's position as two base-255 digits per coordinate (rows 0, 1 for
// x, rows 2, 3 for y); the square's vertex stage decodes them. Each cell adds
// a smooth bump to a field; where the field passes the threshold is cytoplasm,
// its rim the membrane, so touching cells merge and a dividing pair pinches
// apart. The bytes wrap a position
// into the unit square, so the dish is a torus: distances are taken to the
// nearest copy and a cell leaving one edge comes back at the other.
in vec2 uv;
// Cell positions decoded from celldata by the square's vertex stage: 24-bit
// codes (x, y as 12-bit fixed point, x high), sorted, five to a slot, the last
// five spread over the slots' top bytes.
flat in uvec4 cellwords[15];

uniform sampler2D celldata;
uniform int bornedcellnum;

out vec4 colour;

// What the cells within reach add up to at point p.
float field = 0.0;
float nearest = 1e9;
vec2 p;
float reach2;
// The x range of the span being walked: codes from lo, x digits up to hix.
uint lo, hix;

vec2 position(uint code)
{
    return vec2(float(code >> 12), float(code & 0xFFFu)) / 4095.0;
}

void visit(uint code, int i)
{
    if (i >= bornedcellnum || code < lo || (code >> 12) > hix)
        return;
    vec2 d = p - position(code);
    d -= floor(d + 0.5);
    float q = dot(d, d) / reach2;
    float w = max(1.0 - q, 0.0);
    field += w * w * w;
    nearest = min(nearest, q);
}

uint firstCode(int k)
{
    return cellwords[k].x & 0xFFFFFFu;
}

// Code 75 + j, from the top bytes of three slots.
uint tailCode(int j)
{
    return (cellwords[3 * j].w >> 24) | ((cellwords[3 * j + 1].w >> 24) << 8) | ((cellwords[3 * j + 2].w >> 24) << 16);
}

// Walks the sorted codes of one x span slot by slot: a slot read costs the
// same as a single word, so five cells come for the price of one. Starts in
// the last slot whose first code lies below lo.
void walk()
{
    int n = bornedcellnum;
    int slots = min((n + 4) / 5, 15);
    int k = 0;
    for (int s = 1; s < 15; s++)
        k += s < slots && firstCode(s) < lo ? 1 : 0;
    for (; k < slots; k++) {
        uvec4 v = cellwords[k];
        if (((v.x & 0xFFFFFFu) >> 12) > hix)
            return;
        int i = 5 * k;
        visit(v.x & 0xFFFFFFu, i);
        visit((v.x >> 24) | ((v.y & 0xFFFFu) << 8), i + 1);
        visit((v.y >> 16) | ((v.z & 0xFFu) << 16), i + 2);
        visit(v.z >> 8, i + 3);
        visit(v.w & 0xFFFFFFu, i + 4);
    }
    for (int j = 0; j < 5 && 75 + j < n; j++)
        visit(tailCode(j), 75 + j);
}

void main()
{
    // The screen shows the whole width of the dish, centred on the first
    // cell's start; the window's aspect comes from the uv step per pixel.
    float aspect = dFdy(uv).y / dFdx(uv).x;
    p = vec2(0.5) + (uv - 0.5) * vec2(1.0, 1.0 / aspect);

    int n = bornedcellnum;
    // Daughters are smaller, so a fresh pair looks like the one cell it was.
    float radius = 0.11 * pow(float(max(n, 1)), -0.3);
    reach2 = 4.0 * radius * radius;  // a cell's bump ends at twice its radius

    // Only cells within reach in x can touch this pixel: walk the x-sorted
    // list over [x - reach, x + reach], in two pieces where it wraps.
    float reach = 2.0 * radius;
    float xs = fract(p.x);
    float a = xs - reach, b = xs + reach;
    vec2 spans[2];
    spans[0] = vec2(max(a, 0.0), min(b, 1.0));
    spans[1] = a < 0.0 ? vec2(a + 1.0, 1.0) : b > 1.0 ? vec2(0.0, b - 1.0) : vec2(1.0, 0.0);
    for (int s = 0; s < 2; s++) {
        if (spans[s].x > spans[s].y)
            continue;
        lo = uint(floor(spans[s].x * 4095.0)) << 12;
        hix = uint(floor(spans[s].y * 4095.0)) + 1u;
        walk();
    }
    // A lone cell reaches the threshold at its radius: (1 - 1/4)^3.
    const float threshold = 0.421875;
    float nd = sqrt(nearest) * 2.0;  // distance to the nearest centre, in radii

    // The dish: brighter in the middle of the field of view.
    vec2 c0 = uv - 0.5;
    vec3 back = mix(vec3(0.60, 0.64, 0.55), vec3(0.40, 0.44, 0.37), clamp(dot(c0, c0) * 1.6, 0.0, 1.0));
    float w = fwidth(field) + 1e-4;
    float inside = smoothstep(threshold - w, threshold + w, field);
    float rim = 1.0 - smoothstep(0.0, 3.0 * w, abs(field - threshold));
    float halo = smoothstep(threshold * 0.45, threshold, field) * (1.0 - inside);

    vec3 cyto = mix(vec3(0.40, 0.47, 0.38), vec3(0.30, 0.38, 0.30), clamp(field - threshold, 0.0, 1.0));
    vec3 c = mix(back, cyto, inside);
    c += vec3(0.35, 0.38, 0.30) * halo;             // the bright phase halo outside
    c = mix(c, vec3(0.12, 0.16, 0.10), rim * 0.8);  // dark membrane line

    float nucleus = 1.0 - smoothstep(0.34, 0.40, nd);
    float nucleolus = 1.0 - smoothstep(0.10, 0.14, nd);
    c = mix(c, vec3(0.22, 0.26, 0.30), nucleus * inside);
    c = mix(c, vec3(0.10, 0.10, 0.16), nucleolus * inside);
    colour = vec4(c, 1.0);
}
