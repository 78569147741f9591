#version 150
// Texture times the lamp's light from the vertex stage, the glowing bulb,
// and a soft tone curve.

in vec2 uv;
in vec3 viewpos;
in vec3 roompos;
in vec3 lightfront;
in vec3 lightback;
in vec3 shine;

uniform sampler2D image;
uniform int mode;

out vec4 colour;

const vec3 kLamp = vec3(0.454, 0.526, 1.07);

void main()
{
    vec3 base = texture(image, uv).rgb;
    vec3 c = base * (gl_FrontFacing ? lightfront : lightback) + (gl_FrontFacing ? shine : vec3(0.0));
    // the bulb itself glows
    float bulb = 1.0 - smoothstep(0.035, 0.05, distance(roompos, kLamp));
    vec3 glow = mode == 2 ? vec3(0.9, 1.6, 0.7) : vec3(1.6, 1.2, 0.7);
    c = mix(c, glow, bulb);
    colour = vec4(vec3(1.0) - exp(-c * 1.3), 1.0);
}
