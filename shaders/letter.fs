// Polished chrome with a warm rim: a two-tone studio environment seen in the
// reflection, one hard key light, and a Fresnel edge that outlines the bevels.
// Alpha is coverage, 1 on the letter: a multisampled target resolves it to
// the share of the pixel the letter covers (and the colour to the letter's
// colour times that share), which the compositing passes blend by. The empty
// target stays at 0.
// With distanceInAlpha set, alpha carries the distance from the eye instead
// (over 128 units, never 0), so the depth of field's taps know coverage and
// depth from one read: every texel read counts on a software rasteriser.
// Resolved samples average that distance along an edge, so it is meant for a
// target with one sample.
in vec3 vpos;
in vec3 vnormal;
in vec2 tc;

uniform bool distanceInAlpha;

out vec4 colour;

vec3 environment(vec3 r)
{
    // Cool sky above, a bright horizon strip, dark floor below.
    float h = r.y;
    vec3 sky = mix(vec3(0.55, 0.65, 0.85), vec3(0.10, 0.16, 0.35), clamp(h, 0.0, 1.0));
    vec3 floor_ = mix(vec3(0.30, 0.22, 0.16), vec3(0.03, 0.02, 0.02), clamp(-h * 2.0, 0.0, 1.0));
    vec3 env = h > 0.0 ? sky : floor_;
    env += vec3(1.2, 1.1, 0.9) * exp(-abs(h) * 30.0);
    return env;
}

void main()
{
    vec3 n = normalize(vnormal);
    vec3 v = normalize(-vpos);
    if (dot(n, v) < 0.0)
        n = -n;
    vec3 r = reflect(-v, n);

    vec3 keydir = normalize(vec3(-0.5, 0.7, 0.6));
    float diff = max(dot(n, keydir), 0.0);
    float spec = pow(max(dot(r, keydir), 0.0), 60.0);
    float fresnel = pow(1.0 - max(dot(n, v), 0.0), 3.0);

    // Fine brushing across the texture coordinates: on the sides they run
    // along the outline, on the caps they follow the glyph's plane.
    float brush = fract(sin(floor(tc.y * 90.0 + tc.x * 3.0) * 12.9898) * 43758.5453);
    vec3 base = vec3(0.78, 0.80, 0.86) * (0.92 + 0.08 * brush);
    vec3 c = base * environment(r) * 0.85 + base * diff * 0.25;
    c += vec3(1.0, 0.95, 0.85) * spec * 1.4;
    c += vec3(1.0, 0.55, 0.18) * fresnel * 0.9;
    // The far side of the credits ring dims, so the name in front reads first.
    c *= mix(1.0, 0.55, smoothstep(62.0, 80.0, length(vpos)));
    colour = vec4(c, distanceInAlpha ? clamp(length(vpos) / 128.0, 2.0 / 255.0, 1.0) : 1.0);
}
