// Credits: the letters over the still picture, with a soft drop shadow cast
// down and to the right so the chrome stands off the backdrop.
in vec2 uv;

uniform sampler2D still;
uniform sampler2D geometry;

out vec4 colour;

// The shadow's offset and spread as fractions of the frame's height, so it
// looks the same at every size (6 and 3 pixels at 480 lines).
const float kShadowOffset = 6.0 / 480.0;
const float kShadowSpread = 3.0 / 480.0;

void main()
{
    vec3 back = texture(still, uv).rgb;
    vec2 size = vec2(textureSize(geometry, 0));
    // One unit of the frame's height, in texture coordinates on each axis.
    vec2 line = vec2(size.y / size.x, 1.0);
    vec2 offset = vec2(kShadowOffset, -kShadowOffset) * line;
    float shadow = 0.0;
    for (int i = -1; i <= 1; i++)
        for (int j = -1; j <= 1; j++)
            shadow += step(0.5 / 255.0, texture(geometry, uv - offset + vec2(i, j) * kShadowSpread * line).a);
    back *= 1.0 - 0.6 * shadow / 9.0;
    // Alpha is the letters' coverage and the colour is already weighted by
    // it (the empty target is black), so a partly covered edge pixel keeps
    // its share of the picture instead of darkening towards black.
    vec4 letters = texture(geometry, uv);
    colour = vec4(back * (1.0 - letters.a) + letters.rgb, 1.0);
}
