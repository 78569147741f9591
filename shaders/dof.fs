#version 150
// Depth of field for the greetings: each pixel gathers the taps of a disc
// whose blur would reach it. A tap counts when its own circle of confusion
// covers the distance to this pixel and it is not behind this pixel, or when
// this pixel's own circle covers it; so letters before the focus plane bleed
// over what lies behind them and letters behind it stay underneath.
// The pixel's own distance comes from the depth texture; the taps read the
// distance the letter pass keeps in alpha (over 128 units, 0 where empty),
// one read per tap instead of two.
in vec2 uv;

uniform sampler2D depth;
uniform sampler2D geometry;

out vec4 colour;

// Must match the projection of the scenes.
const float near = 0.1;
const float far = 1500.0;
// Sharp at this distance; the letters swing from about 57 units to about 21.
const float focus = 44.0;
const float aperture = 1.7;
const int taps = 16;
// sqrt((i + 0.5) / taps): the taps cover the disc evenly.
const float ring[taps] = float[taps](0.1767767, 0.3061862, 0.3952847, 0.4677072, 0.5303301, 0.5863020, 0.6373774, 0.6846532, 0.7288690, 0.7705518, 0.8100926, 0.8477912, 0.8838835, 0.9185587, 0.9519716, 0.9842510);

float viewDistance(float d)
{
    float zn = d * 2.0 - 1.0;
    return 2.0 * near * far / (far + near - zn * (far - near));
}

// Blur radius in pixels at a distance from the eye; empty pixels lie far away.
float confusion(float z, float maxr)
{
    return min(maxr, maxr * aperture * abs(z - focus) / z);
}

void main()
{
    ivec2 size = textureSize(geometry, 0);
    ivec2 here = ivec2(gl_FragCoord.xy);
    float maxr = float(size.y) * 0.022;

    float z0 = viewDistance(texelFetch(depth, here, 0).r);
    float c0 = confusion(z0, maxr);
    vec4 g0 = texelFetch(geometry, here, 0);
    float cov0 = g0.a > 0.0 ? 1.0 : 0.0;
    float w0 = 1.0 / max(c0 * c0, 1.0);
    vec4 sum = vec4(g0.rgb * cov0, cov0) * w0;
    float wsum = w0;

    // Golden-angle spiral turned per pixel, so the sparse taps leave grain
    // rather than ghost copies. The direction turns by the golden angle from
    // tap to tap: one rotation instead of a cosine and a sine per tap.
    float spin = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) * 6.2831853;
    vec2 dir = vec2(cos(spin), sin(spin));
    const vec2 golden = vec2(-0.73736888, 0.67549029);  // cos, sin of 2.39996323
    for (int i = 0; i < taps; i++) {
        float r = ring[i] * maxr;
        ivec2 p = clamp(here + ivec2(round(dir * r)), ivec2(0), size - 1);
        dir = vec2(dir.x * golden.x - dir.y * golden.y, dir.x * golden.y + dir.y * golden.x);
        vec4 g = texelFetch(geometry, p, 0);
        bool covered = g.a > 0.0;
        float z = covered ? g.a * 128.0 : far;
        float c = confusion(z, maxr);
        bool reaches = c >= r && z <= z0 + 0.5;
        if (reaches || c0 >= r) {
            float w = 1.0 / max(c * c, 1.0);
            sum += vec4(covered ? g.rgb : vec3(0.0), covered ? 1.0 : 0.0) * w;
            wsum += w;
        }
    }
    vec4 letters = sum / wsum;

    // A deep night-blue backdrop that darkens towards the corners.
    vec2 q = uv - 0.5;
    vec3 back = mix(vec3(0.05, 0.08, 0.16), vec3(0.0, 0.0, 0.02), clamp(dot(q, q) * 2.2, 0.0, 1.0));
    colour = vec4(back * (1.0 - letters.a) + letters.rgb, 1.0);
}
