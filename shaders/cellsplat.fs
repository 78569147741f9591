// One cell's bump into the field (red, added up) and its distance into the
// nearest one (alpha, the least kept), in units of its reach squared.
flat in vec2 centre;

uniform float reach2;
uniform vec2 size;  // the target's size in pixels

out vec4 field;

void main()
{
    vec2 uv = gl_FragCoord.xy / size;
    vec2 p = vec2(0.5) + (uv - 0.5) * vec2(1.0, size.y / size.x);
    vec2 d = p - centre;
    float q = dot(d, d) / reach2;
    float w = max(1.0 - q, 0.0);
    field = vec4(w * w * w, 0.0, 0.0, q);
}
