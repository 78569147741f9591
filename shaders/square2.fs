// Message over the DNA: the rendered columns (or molecule) glow in a cold blue
// against the dark, and the message image on top is bent through them as
// through glass, lit up where geometry stands behind it, with faint scan lines
// over the whole screen, as many at every size.

in vec2 uv;
out vec4 fragcolor;

uniform sampler2D still;     // the message: text in alpha over transparency
uniform sampler2D geometry;  // the offscreen render of the 3D content

const float kScanLines = 240.0;

float luma(vec3 c)
{
    return dot(c, vec3(0.299, 0.587, 0.114));
}

void main()
{
    ivec2 size = textureSize(geometry, 0);
    vec2 px = 1.0 / vec2(size);
    // The pixel itself: a plain fetch, no filtering to pay for.
    vec4 g = texelFetch(geometry, ivec2(uv * vec2(size)), 0);

    // Glow: four diagonal taps between texels, so the linear filter blurs each
    // of them for free. A full-screen pass on a software rasteriser pays for
    // every tap at every pixel, so the same four taps also give the slope.
    // Neither texture has mipmaps to choose from and both filter linearly
    // either way, so every tap names level 0 and skips the level computation.
    vec2 r = px * 7.5;
    vec3 ne = textureLod(geometry, uv + vec2(r.x, r.y), 0.0).rgb;
    vec3 nw = textureLod(geometry, uv + vec2(-r.x, r.y), 0.0).rgb;
    vec3 se = textureLod(geometry, uv + vec2(r.x, -r.y), 0.0).rgb;
    vec3 sw = textureLod(geometry, uv + vec2(-r.x, -r.y), 0.0).rgb;
    vec3 glow = (ne + nw + se + sw) * 0.25;

    // Refraction: the slope of the geometry's brightness pushes the message aside.
    float lx = luma(ne + se) - luma(nw + sw);
    float ly = luma(ne + nw) - luma(se + sw);
    // The message keeps its own 4:3 shape on a wider frame, centred, so a
    // 16:9 screen shows the same letters instead of stretched ones.
    float widen = max(float(size.x) / float(size.y) * 0.75, 1.0);
    vec2 muv = vec2((uv.x - 0.5) * widen + 0.5, uv.y) + vec2(lx, ly) * 0.0015;
    vec4 msg = textureLod(still, muv, 0.0);
    msg.a *= step(0.0, muv.x) * step(muv.x, 1.0);

    // Cold palette for the geometry: its own shading kept, pushed toward blue.
    float l = luma(g.rgb);
    vec3 cold = mix(g.rgb, vec3(0.35, 0.75, 1.0) * l * 1.4, 0.45);
    vec3 c = cold + glow * vec3(0.25, 0.55, 1.0) * 0.9;

    // The message is always readable; where geometry stands behind it, it burns brighter.
    float behind = clamp(luma(glow) * 2.0 + l, 0.0, 1.0);
    vec3 ink = msg.rgb * (0.85 + 0.6 * behind);
    c = mix(c, ink, msg.a * 0.9);

    // Scan lines, light enough to leave the text crisp: a fixed number of
    // them over the frame's height, each a smooth dip to 80 %. Tied to the
    // height rather than to pixel rows, they look the same at every size, and
    // with no sharp edge they leave nothing finer than a line for a scaled
    // video to beat against: at 1080 rows a line is 4.5 rows, still 3 after
    // scaling to 720.
    // Counted from the rows' lower edges, so at 480 rows (a line every two
    // rows) they still fall on alternate rows.
    float period = float(size.y) / kScanLines;
    float scan = 1.0 - 0.1 * (1.0 - cos(6.2831853 * (gl_FragCoord.y - 0.5) / period));
    c *= scan;

    // Vignette toward the corners keeps the eye in the middle.
    vec2 q = uv - 0.5;
    c *= 1.0 - 0.6 * dot(q, q);

    fragcolor = vec4(c, 1.0);
}
