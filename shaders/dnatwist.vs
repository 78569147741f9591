// One program draws bacteria, phages, the microscope tube, the DNA columns, the
// molecule and the logos. It only gets positions and normals, so the objects
// are told apart here, once per vertex, by the length of their model-space
// normals (0.2 phage, 0.5 bacterium, 1 everything else), and each look gets
// the model-space cue it needs already reduced to what it reads.

in vec3 vertex;
in vec3 normal;

uniform mat4 perspective;
uniform mat4 modelmatrix;

out vec3 viewpos;     // eye-space position, for lighting and fog
out vec3 viewnormal;  // eye-space normal
// The look's cue, interpolated: phage (capsid height, facet phase, 0),
// bacterium (model x, model y, 0), everything else its tint colour.
out vec3 cue;
flat out int look;           // 0 phage, 1 bacterium, 2 everything else
flat out float origindist;   // distance of the model's origin from the eye: the scale of the shot

void main()
{
    vec4 p = modelmatrix * vec4(vertex, 1.0);
    viewpos = p.xyz;
    // Model matrices are rotations and translations only, so the upper 3x3
    // turns normals as well.
    viewnormal = mat3(modelmatrix) * normal;
    origindist = length(modelmatrix[3].xyz);

    float kind = length(normal);
    if (kind < 0.27) {
        look = 0;
        // Linear in the normal, so interpolating the phase is exact.
        cue = vec3(vertex.z, dot(normal, vec3(115.0, 85.0, 155.0)), 0.0);
    } else if (kind < 0.56) {
        look = 1;
        cue = vec3(vertex.xy, 0.0);
    } else {
        look = 2;
        // The tint drifts slowly over the surface, so per vertex is enough.
        cue = 0.5 + 0.5 * cos(vec3(0.0, 2.1, 4.2) + dot(normal / kind, vec3(1.3, 0.7, 1.9)) + 3.5);
    }
    gl_Position = perspective * p;
}
