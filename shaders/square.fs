#version 150
// Credits: the letters over the still picture, with a soft drop shadow cast
// down and to the right so the chrome stands off the backdrop.
in vec2 uv;

uniform sampler2D still;
uniform sampler2D geometry;

out vec4 colour;

void main()
{
    vec3 back = texture(still, uv).rgb;
    vec2 px = 1.0 / vec2(textureSize(geometry, 0));
    vec2 offset = vec2(6.0, -6.0) * px;
    float shadow = 0.0;
    for (int i = -1; i <= 1; i++)
        for (int j = -1; j <= 1; j++)
            shadow += step(0.5 / 255.0, texture(geometry, uv - offset + vec2(i, j) * 3.0 * px).a);
    back *= 1.0 - 0.6 * shadow / 9.0;
    // Alpha is the letters' distance; anything above 0 is covered.
    vec4 letters = texture(geometry, uv);
    colour = vec4(mix(back, letters.rgb, clamp(letters.a * 255.0, 0.0, 1.0)), 1.0);
}
