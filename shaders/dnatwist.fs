// Microscope look: lit surfaces with a rim light and depth fog into the dark
// background. Three looks, chosen per object in the vertex stage:
//  - a phage: glassy violet capsid on top (+z), steel-blue tail and fibres below;
//  - a bacterium (rod along x): translucent amber-green membrane with light
//    wrapping through it;
//  - everything else (tube, DNA columns, molecule, logos): pearl surfaces
//    whose tint drifts with the normal.
// Fog is measured in the units of the shot: the microbe field is a few tens of
// units deep, the molecule and the columns sit a hundred units away, so the fog
// range grows with the distance of the drawn model.
// Software rasterisers pay for every operation at every pixel: powers are
// written as products, and whatever is constant over an object or linear
// over a triangle comes from the vertex stage.

in vec3 viewpos;
in vec3 viewnormal;
in vec3 cue;
flat in int look;
flat in float origindist;

out vec4 fragcolor;

const vec3 fogcolor = vec3(0.010, 0.026, 0.040);

vec3 phageLook(float diff, float spec, float rim)
{
    // The capsid is the upper part of the phage; the tail hangs below it.
    float head = smoothstep(0.010, 0.025, cue.x);
    // Facets of the capsid catch the light unevenly, like a cut crystal.
    float facet = 0.5 + 0.5 * sin(cue.y);
    vec3 capsid = mix(vec3(0.42, 0.30, 0.85), vec3(0.75, 0.62, 1.0), facet);
    vec3 tail = vec3(0.30, 0.48, 0.62);
    vec3 base = mix(tail, capsid, head);
    // A faint glow of their own keeps phages readable when they are only a
    // few pixels tall, as in a fluorescence image.
    vec3 c = base * (0.28 + 0.95 * diff);
    c += vec3(1.0, 0.95, 1.0) * spec * mix(0.5, 1.3, head);
    c += vec3(0.45, 0.75, 1.0) * (0.15 + rim * 1.1);
    return c;
}

vec3 coliLook(float ndl, float spec, float rim)
{
    // Light wraps round a translucent body instead of ending at the terminator.
    float wrap = clamp((ndl + 0.55) / 1.55, 0.0, 1.0);
    // Faint bands across the rod, as the cell wall is seen under the microscope.
    float band = 0.5 + 0.5 * sin(cue.x * 22.0 + 0.8 * sin(cue.y * 30.0));
    vec3 body = mix(vec3(0.50, 0.62, 0.16), vec3(0.72, 0.68, 0.24), band * 0.45);
    vec3 c = body * (0.12 + 0.85 * wrap);
    // Light scattered through the thin edge of the body.
    c += vec3(0.85, 0.95, 0.45) * rim * 0.75;
    c += vec3(1.0, 1.0, 0.85) * spec * 0.35;
    return c;
}

vec3 largeLook(float diff, float spec, float rim)
{
    vec3 body = mix(vec3(0.62, 0.70, 0.80), cue, 0.35);
    vec3 c = body * (0.14 + 0.86 * diff);
    c += vec3(1.0) * spec * 0.6;
    c += vec3(0.55, 0.80, 1.0) * rim * 0.6;
    return c;
}

void main()
{
    vec3 v = normalize(-viewpos);
    vec3 n = normalize(viewnormal);
    // Meshes are seen from both sides (the camera flies inside the tube).
    float ndv = dot(n, v);
    if (ndv < 0.0) {
        n = -n;
        ndv = -ndv;
    }

    // Key light from the upper left behind the eye, a dim fill from below right.
    const vec3 l = vec3(-0.45, 0.65, 0.6) / length(vec3(-0.45, 0.65, 0.6));
    const vec3 fill = vec3(0.6, -0.5, 0.3) / length(vec3(0.6, -0.5, 0.3));
    float ndl = dot(n, l);
    float diff = max(ndl, 0.0) + 0.25 * max(dot(n, fill), 0.0);
    // (n.h)^48 by squaring: 48 = 32 + 16.
    float s = max(dot(n, normalize(l + v)), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8;
    float spec = s16 * s16 * s16;
    // (1 - n.v)^2.5
    float t = 1.0 - ndv;
    float rim = t * t * sqrt(t);

    vec3 c;
    if (look == 0)
        c = phageLook(diff, spec, rim);
    else if (look == 1)
        c = coliLook(ndl, spec, rim);
    else
        c = largeLook(diff, spec, rim);

    // Depth fog: microbe shots fade from 4 to 40 units; shots whose models
    // stand far away fade over their own depth range instead.
    float depth = -viewpos.z;
    float nearfog = smoothstep(4.0, 40.0, depth);
    float farfog = smoothstep(0.6 * origindist, 1.8 * origindist, depth);
    float fog = mix(nearfog, farfog, smoothstep(30.0, 60.0, origindist));
    c = mix(c, fogcolor, fog * 0.92);

    fragcolor = vec4(c, 1.0);
}
