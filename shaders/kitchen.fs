#version 150
// Warm light from the lamp with a soft fall-off, a little fill so the dark
// corners keep their shapes, and the glowing bulb. Mode 2 is the flash and
// the green light: the lamp flares brighter and the colour turns green.

in vec2 uv;
in vec3 viewpos;
in vec3 viewnormal;
in vec3 lamppos;
in vec3 roompos;

uniform sampler2D image;
uniform int mode;

out vec4 colour;

const vec3 kLamp = vec3(0.454, 0.526, 1.07);

void main()
{
    vec3 base = texture(image, uv).rgb;
    vec3 n = normalize(viewnormal);
    if (!gl_FrontFacing)
        n = -n;
    vec3 l = lamppos - viewpos;
    float dist = length(l);
    l /= dist;
    vec3 v = normalize(-viewpos);
    vec3 h = normalize(l + v);

    vec3 lampcolour = vec3(1.0, 0.74, 0.45);
    vec3 fill = vec3(0.07, 0.06, 0.08);
    float strength = 2.6;
    if (mode == 2) {
        lampcolour = vec3(0.55, 1.0, 0.45);
        fill = vec3(0.08, 0.16, 0.06);
        strength = 4.5;
    }
    float fall = strength / (1.0 + 0.45 * dist * dist);
    float diffuse = max(dot(n, l), 0.0);
    // wrap a little light round the edges so the shapes read at night
    float wrap = max(dot(n, l) * 0.5 + 0.5, 0.0) * 0.15;
    float spec = pow(max(dot(n, h), 0.0), 40.0) * 0.35;
    vec3 c = base * (fill + lampcolour * (diffuse + wrap) * fall) + lampcolour * spec * fall;

    // the bulb itself glows
    float bulb = 1.0 - smoothstep(0.035, 0.05, distance(roompos, kLamp));
    c = mix(c, lampcolour * 1.6, bulb);

    // fade to night with distance from the eye
    c *= 1.0 / (1.0 + 0.025 * dot(viewpos, viewpos));
    c = vec3(1.0) - exp(-c * 1.3);
    colour = vec4(c, 1.0);
}
