#version 150
// Depth of field for the greetings: each pixel gathers the taps of a disc
// whose blur would reach it. A tap counts when its own circle of confusion
// covers the distance to this pixel and it is not hidden behind this pixel,
// or when this pixel's own circle covers it; so letters before the focus
// plane bleed over what lies behind them and letters behind it stay
// underneath. The colour is treated as premultiplied by the letters' alpha.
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
const int taps = 28;

float viewDistance(float d)
{
    float zn = d * 2.0 - 1.0;
    return 2.0 * near * far / (far + near - zn * (far - near));
}

// Blur radius in pixels for a depth-buffer value.
float confusion(float d, float maxr)
{
    float z = viewDistance(d);
    return min(maxr, maxr * aperture * abs(z - focus) / z);
}

void main()
{
    vec2 size = vec2(textureSize(geometry, 0));
    vec2 px = 1.0 / size;
    float maxr = size.y * 0.022;

    float d0 = texture(depth, uv).r;
    float c0 = confusion(d0, maxr);
    vec4 sum = texture(geometry, uv) / max(c0 * c0, 1.0);
    float wsum = 1.0 / max(c0 * c0, 1.0);

    // Golden-angle spiral: even cover of the disc with few taps.
    for (int i = 0; i < taps; i++) {
        float f = (float(i) + 0.5) / float(taps);
        float r = sqrt(f) * maxr;
        float a = float(i) * 2.39996323;
        vec2 o = vec2(cos(a), sin(a)) * r;
        vec2 p = uv + o * px;
        float d = texture(depth, p).r;
        float c = confusion(d, maxr);
        bool reaches = c >= r && d <= d0 + 1e-5;
        if (reaches || c0 >= r) {
            float w = 1.0 / max(c * c, 1.0);
            sum += texture(geometry, p) * w;
            wsum += w;
        }
    }
    vec4 letters = sum / wsum;

    // A deep night-blue backdrop that darkens towards the corners.
    vec2 q = uv - 0.5;
    vec3 back = mix(vec3(0.05, 0.08, 0.16), vec3(0.0, 0.0, 0.02), clamp(dot(q, q) * 2.2, 0.0, 1.0));
    colour = vec4(back * (1.0 - letters.a) + letters.rgb, 1.0);
}
