// Letters are placed straight in view space: cammatrix is the model matrix
// alone and the eye sits at the origin looking down -z.
in vec3 vertex;
in vec3 normal;
in vec2 tcoord;

uniform mat4 perspective;
uniform mat4 cammatrix;

out vec3 vpos;
out vec3 vnormal;
out vec2 tc;

void main()
{
    vec4 p = cammatrix * vec4(vertex, 1.0);
    vpos = p.xyz;
    // Translation and rotation only, so the upper 3x3 turns normals too.
    vnormal = mat3(cammatrix) * normal;
    tc = tcoord;
    gl_Position = perspective * p;
}
