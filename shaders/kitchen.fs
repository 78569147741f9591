// Texture times the lamp's light from the vertex stage, the glowing bulb
// (also from the vertex stage), and a soft tone curve.

in vec2 uv;
in float bulb;
in vec3 lightfront;
in vec3 lightback;
in vec3 shine;

uniform sampler2D image;
uniform int mode;

out vec4 colour;

void main()
{
    vec3 base = texture(image, uv).rgb;
    vec3 c = base * (gl_FrontFacing ? lightfront : lightback) + (gl_FrontFacing ? shine : vec3(0.0));
    // the bulb itself glows
    vec3 glow = mode == 2 ? vec3(0.9, 1.6, 0.7) : vec3(1.6, 1.2, 0.7);
    c = mix(c, glow, bulb);
    colour = vec4(vec3(1.0) - exp(-c * 1.3), 1.0);
}
