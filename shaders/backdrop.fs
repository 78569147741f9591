// Credits away from the letters and their shadow: the backdrop alone, read
// as square.fs reads it. Where the letters' target is empty square.fs gives
// exactly this, so these pixels come out the same for one tap instead of eleven.
in vec2 uv;

uniform sampler2D still;

out vec4 colour;

void main()
{
    vec3 back = texture(still, uv).rgb;
    colour = vec4(back, 1.0);
}
