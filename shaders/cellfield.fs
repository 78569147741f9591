// The colony's picture from its field as cellsplat drew it: the same
// membrane, halo and nuclei as cell.fs, each pixel reading its own texel.
in vec2 uv;

uniform sampler2D cellfield;
uniform ivec2 origin;  // the viewport's corner

out vec4 colour;

void main()
{
    vec4 f = texelFetch(cellfield, ivec2(gl_FragCoord.xy) - origin, 0);
    float field = f.r, nearest = f.a;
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
