// The kitchen room and furniture, lit by the one hanging lamp. The light is
// worked out per vertex (the room and the furniture are finely tessellated)
// to keep the frame cheap on a software renderer. Mode 1 bends the view into
// a fisheye: an equidistant projection per vertex, so straight edges curve;
// mode 2 is the flash and the green light: the lamp flares brighter and the
// colour turns green.

in vec3 vertex;
in vec3 normal;
in vec2 uvcord;

uniform mat4 mvpmatrix;  // projection
uniform mat4 cammatrix;  // camera x model
uniform int mode;

out vec2 uv;
out float bulb;       // 1 on the glowing bulb, 0 elsewhere
out vec3 lightfront;  // light on the front face: multiplies the texture
out vec3 lightback;   // the same seen from behind (open shapes such as the shade)
out vec3 shine;       // specular, added

// The bulb inside the lamp shade, in kitchen space.
const vec3 kLamp = vec3(0.454, 0.526, 1.07);
// The bulb's radius is 0.038: its own vertices glow, nothing else is that close.
const float kBulbEdge0 = 0.035, kBulbEdge1 = 0.05;
// Half of the fisheye's vertical field in radians (53.5 degrees): the
// corners of a 4:3 frame then see 90 degrees off the axis. A wider frame
// narrows the field until its corners see the same 89.2 degrees, so the
// geometry kept below (up to 110 degrees) covers every aspect; the constant
// sits a hair above 0.934 x 5/3 so that 4:3 and narrower keep 0.934 exactly.
const float kFisheyeHalf = 0.934;
const float kFisheyeCorner = 1.5567;
const float kFisheyeFar = 12.0;

vec3 lit(vec3 n, vec3 l, vec3 lampcolour, vec3 fill, float fall)
{
    // light bounced off the warm floor and walls: more from above than below
    vec3 bounce = fill * (1.6 + 0.8 * n.z) + lampcolour * 0.05;
    float diffuse = max(dot(n, l), 0.0);
    // wrap a little light round the edges so the shapes read at night
    float wrap = max(dot(n, l) * 0.5 + 0.5, 0.0) * 0.15;
    return bounce + lampcolour * (diffuse + wrap) * fall;
}

void main()
{
    vec4 p = cammatrix * vec4(vertex, 1.0);
    uv = uvcord;

    vec3 lampcolour = vec3(1.0, 0.74, 0.45);
    vec3 fill = vec3(0.07, 0.06, 0.08);
    float strength = 2.6;
    if (mode == 2) {
        lampcolour = vec3(0.55, 1.0, 0.45);
        fill = vec3(0.08, 0.16, 0.06);
        strength = 4.5;
    }
    // lighting in kitchen space: the model matrix is the identity
    vec3 n = normalize(normal);
    vec3 l = kLamp - vertex;
    float dist = length(l);
    // worked out here rather than per fragment: only the bulb's vertices lie this close
    bulb = 1.0 - smoothstep(kBulbEdge0, kBulbEdge1, dist);
    l /= dist;
    float fall = strength / (1.0 + 0.45 * dist * dist);
    // fade to night with distance from the eye
    float fog = 1.0 / (1.0 + 0.025 * dot(p.xyz, p.xyz));
    lightfront = lit(n, l, lampcolour, fill, fall) * fog;
    lightback = lit(-n, l, lampcolour, fill, fall) * fog;
    // the eye in kitchen space, from the rigid camera matrix
    vec3 eyeroom = -(transpose(mat3(cammatrix)) * cammatrix[3].xyz);
    vec3 h = normalize(l + normalize(eyeroom - vertex));
    shine = lampcolour * pow(max(dot(n, h), 0.0), 40.0) * 0.35 * fall * fog;

    if (mode == 1) {
        float d = max(length(p.xyz), 1e-5);
        vec3 dir3 = p.xyz / d;
        float theta = acos(clamp(-dir3.z, -1.0, 1.0));
        float s = length(dir3.xy);
        vec2 dir = s > 1e-6 ? dir3.xy / s : vec2(0.0);
        // the frame's width over its height, from the projection
        float aspect = mvpmatrix[1][1] / mvpmatrix[0][0];
        float halfField = min(kFisheyeHalf, kFisheyeCorner / length(vec2(aspect, 1.0)));
        vec2 xy = dir * (theta / halfField);
        // keep the projection's aspect ratio
        xy.x *= mvpmatrix[0][0] / mvpmatrix[1][1];
        float depth = clamp(d / kFisheyeFar, 0.0, 1.0) * 2.0 - 1.0;
        // Triangles reaching well behind the eye would smear across the
        // view: put those corners past the far plane so the clipper cuts
        // them off. The frame's corners see at most 90 degrees off the
        // axis, so corners up to 110 degrees stay to cover them. (No discard in the
        // fragment stage, which would cost early depth tests.)
        if (theta > 1.92)
            depth = 3.0;
        gl_Position = vec4(xy, depth, 1.0);
    } else {
        gl_Position = mvpmatrix * p;
    }
}
