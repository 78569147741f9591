#version 150
// One program draws bacteria, phages, the microscope tube, the DNA columns, the
// molecule and the logos. It only gets positions and normals, so the fragment
// stage tells objects apart from model-space cues passed on here.

in vec3 vertex;
in vec3 normal;

uniform mat4 perspective;
uniform mat4 modelmatrix;

out vec3 viewpos;     // eye-space position, for lighting and fog
out vec3 viewnormal;  // eye-space normal
out vec3 modelpos;    // model-space position: the size and shape cue
out vec3 modelnormal; // not normalised: its length tells microbes apart
out float origindist; // distance of the model's origin from the eye: the scale of the shot

void main()
{
    vec4 p = modelmatrix * vec4(vertex, 1.0);
    viewpos = p.xyz;
    // Model matrices are rotations and translations only, so the upper 3x3
    // turns normals as well.
    viewnormal = mat3(modelmatrix) * normal;
    modelpos = vertex;
    modelnormal = normal;
    origindist = length(modelmatrix[3].xyz);
    gl_Position = perspective * p;
}
