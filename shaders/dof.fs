// Depth of field for the greetings, in two passes of this one program.
//
// gather = 1, at a quarter of the frame's width and height: every pixel
// gathers a fixed spiral of taps from the full-size letters. A tap counts when its own blur disc reaches
// this pixel; a tap behind this pixel cannot reach further than this pixel's
// own disc, so letters behind the focus stay underneath and letters in front
// of it bleed over. Taps that do not count keep the running average, so an
// in-focus pixel stays itself. The pattern is the same for every pixel and
// every frame: no noise, and a moving letter's halo moves with it.
// Writes the blurred letters (colour premultiplied by coverage) and, in the
// second output, the part of them that nearer letters spread over this pixel.
//
// gather = 0, at full size: in-focus pixels keep their sharp colour under the
// nearer letters' spread, blurred ones take the small result, filtered
// up; then the backdrop goes behind.
//
// The pixel's distance comes from the depth texture; the taps read the
// distance the letter pass keeps in alpha (over 128 units, 0 where empty).
in vec2 uv;

uniform sampler2D depth;
uniform sampler2D geometry;
uniform sampler2D blurred;
uniform sampler2D nearer;  // the nearer letters' part, premultiplied
uniform int gather;
uniform int shrink;        // the gathering pass's size is the frame's over this
// In the last pass, the sharp letters hold their coverage in alpha (drawn
// with samples, colour weighted by it) instead of their distance.
uniform bool coverageInAlpha;

// ES wants the places of two outputs written out; GLSL 1.50 has no way to
// write them, and the program asks the linker where they went.
#ifdef GL_ES
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 nearlayer;
#else
out vec4 colour;
out vec4 nearlayer;
#endif

// Must match the projection of the scenes.
const float near = 0.1;
const float far = 1500.0;
// Sharp at this distance; the letters swing from about 57 units to about 21.
const float focus = 44.0;
const float aperture = 1.7;
const int taps = 32;

float viewDistance(float d)
{
    float zn = d * 2.0 - 1.0;
    return 2.0 * near * far / (far + near - zn * (far - near));
}

// Blur radius in full-size pixels at a distance from the eye; empty pixels lie far away.
float confusion(float z, float maxr)
{
    return min(maxr, maxr * aperture * abs(z - focus) / z);
}

float letterDistance(vec4 g)
{
    return g.a > 0.0 ? g.a * 128.0 : far;
}

vec4 premultiplied(vec4 g)
{
    return g.a > 0.0 ? vec4(g.rgb, 1.0) : vec4(0.0);
}

void gatherPass(ivec2 size, float maxr)
{

    // Four full-size texels in the middle of this pixel's block: their mean is
    // the centre, the nearest of them decides what counts as nearer or behind.
    ivec2 base = ivec2(gl_FragCoord.xy) * shrink + shrink / 2 - 1;
    vec4 centre = vec4(0.0);
    float z0 = far;
    for (int i = 0; i < 4; i++) {
        vec4 g = texelFetch(geometry, min(base + ivec2(i & 1, i >> 1), size - 1), 0);
        centre += premultiplied(g) * 0.25;
        z0 = min(z0, letterDistance(g));
    }
    float c0 = confusion(z0, maxr);

    // Two layers. Nearer letters spread their light over their whole disc:
    // each tap stands for its share of the gathering disc and lands here with
    // that share over its own disc's area, so a blurred letter covers about
    // half of what lies behind right at its edge. The pixel's own plane and
    // what lies behind average over the taps that reach.
    vec2 here = vec2(base) + 1.0;
    vec4 own = centre;
    float count = 1.0;
    vec4 front = vec4(0.0);
    float share = maxr * maxr / float(taps);
    float spread = maxr * aperture;
    // Branch-free: a software rasteriser runs both sides of every branch anyway.
    // Vogel spiral: radius sqrt((i + 0.5) / taps), turning by the golden angle.
    vec2 dir = vec2(maxr, 0.0);
    const vec2 golden = vec2(-0.73736888, 0.67549029);  // cos, sin of 2.39996323
    for (int i = 0; i < taps; i++) {
        float k = sqrt((float(i) + 0.5) / float(taps));
        float r = k * maxr;
        vec4 g = texelFetch(geometry, clamp(ivec2(here + dir * k), ivec2(0), size - 1), 0);
        dir = vec2(dir.x * golden.x - dir.y * golden.y, dir.x * golden.y + dir.y * golden.x);
        // The target is cleared to 0, so an empty tap is already (0, 0, 0, 0).
        float covered = step(1.0 / 512.0, g.a);
        float z = mix(far, g.a * 128.0, covered);
        float c = min(maxr, spread * abs(z - focus) / z);
        float nearer = step(z, z0 - 0.5);
        // Behind this pixel a tap reaches no further than this pixel's own disc.
        c = mix(c, min(c, c0), step(z0 + 0.5, z));
        float m = clamp(0.5 * (c - r) + 0.5, 0.0, 1.0);
        vec4 tap = vec4(g.rgb, covered);
        front += tap * (m * nearer * share / max(c * c, 1.0));
        float mo = m - m * nearer;
        own += tap * mo;
        count += mo;
    }
    front /= max(front.a, 1.0);
    colour = front + (1.0 - front.a) * own / count;
    nearlayer = front;
}

void combinePass(ivec2 size, float maxr)
{
    // A deep night-blue backdrop that darkens towards the corners.
    vec2 q = uv - 0.5;
    vec3 back = mix(vec3(0.05, 0.08, 0.16), vec3(0.0, 0.0, 0.02), clamp(dot(q, q) * 2.2, 0.0, 1.0));

    // Level 0 named outright: no mipmaps to choose from, no level to compute.
    ivec2 here = ivec2(gl_FragCoord.xy);
    vec4 g = texelFetch(geometry, here, 0);
    vec4 sharp = coverageInAlpha ? g : premultiplied(g);
    vec4 soft = textureLod(blurred, uv, 0.0);
    vec4 letters = vec4(0.0);
    if (sharp.a > 0.0 || soft.a > 0.0) {
        float c0 = confusion(viewDistance(texelFetch(depth, here, 0).r), maxr);
        // In focus: the sharp pixel, under whatever nearer blurred letter spreads over it.
        vec4 front = textureLod(nearer, uv, 0.0);
        vec4 focused = front + (1.0 - front.a) * sharp;
        letters = mix(focused, soft, smoothstep(0.5, 1.5, c0));
    }
    colour = vec4(back * (1.0 - letters.a) + letters.rgb, 1.0);
    // Whichever output the frame lands in gets the picture.
    nearlayer = colour;
}

void main()
{
    ivec2 size = textureSize(geometry, 0);
    float maxr = float(size.y) * 0.022;
    if (gather == 1)
        gatherPass(size, maxr);
    else
        combinePass(size, maxr);
}
