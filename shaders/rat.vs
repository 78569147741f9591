// The rat. Vertices with a "sniff" weight (nose and whiskers) twitch in short
// bursts driven by "time"; the rest of the body only breathes.

in vec3 vertex;
in vec3 normal;
in vec2 uvcord;
in float sniff;

uniform mat4 pmatrix;
uniform mat4 modelmatrix;
uniform float time;
uniform int mode;

out vec2 uv;
out vec3 viewpos;
out vec3 viewnormal;
flat out vec3 lightdir;  // one direction for the whole rat: not interpolated

// Towards the lamp, in the rat's own space (the rat's head points along +y).
const vec3 kToLamp = vec3(0.40, -0.65, 0.64);

void main()
{
    float burst = smoothstep(0.15, 0.6, sin(time * 1.7) * 0.5 + 0.5);
    float quiver = sin(time * 31.0) * 0.6 + sin(time * 47.0 + 1.3) * 0.4;
    float amount = sniff * quiver * burst;
    vec3 p = vertex + (normal * 0.0018 + vec3(0.0, 0.0025, 0.0012)) * amount;
    // breathing: the body swells a little
    p += normal * 0.0006 * sin(time * 5.0) * (1.0 - sniff);
    vec4 vp = modelmatrix * vec4(p, 1.0);
    viewpos = vp.xyz;
    viewnormal = mat3(modelmatrix) * normal;
    lightdir = mat3(modelmatrix) * normalize(kToLamp);
    uv = uvcord;
    gl_Position = pmatrix * vp;
}
