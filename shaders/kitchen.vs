#version 150
// The kitchen room and furniture, lit by the one hanging lamp. Mode 1 bends
// the view into a fisheye: an equidistant projection per vertex (the room is
// finely tessellated, so straight edges curve).

in vec3 vertex;
in vec3 normal;
in vec2 uvcord;

uniform mat4 mvpmatrix;  // projection
uniform mat4 cammatrix;  // camera x model
uniform int mode;

out vec2 uv;
out vec3 viewpos;
out vec3 viewnormal;
out vec3 lamppos;
out vec3 roompos;

// The bulb inside the lamp shade, in kitchen space.
const vec3 kLamp = vec3(0.454, 0.526, 1.07);
// Half of the fisheye's vertical field in radians (55 degrees).
const float kFisheyeHalf = 0.96;
const float kFisheyeFar = 12.0;

void main()
{
    vec4 p = cammatrix * vec4(vertex, 1.0);
    viewpos = p.xyz;
    viewnormal = mat3(cammatrix) * normal;
    lamppos = (cammatrix * vec4(kLamp, 1.0)).xyz;
    roompos = vertex;
    uv = uvcord;
    if (mode == 1) {
        float d = max(length(p.xyz), 1e-5);
        vec3 n = p.xyz / d;
        float theta = acos(clamp(-n.z, -1.0, 1.0));
        float s = length(n.xy);
        vec2 dir = s > 1e-6 ? n.xy / s : vec2(0.0);
        vec2 xy = dir * (theta / kFisheyeHalf);
        // keep the projection's aspect ratio
        xy.x *= mvpmatrix[0][0] / mvpmatrix[1][1];
        float depth = clamp(d / kFisheyeFar, 0.0, 1.0) * 2.0 - 1.0;
        gl_Position = vec4(xy, depth, 1.0);
    } else {
        gl_Position = mvpmatrix * p;
    }
}
