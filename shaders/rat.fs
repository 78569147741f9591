// Fur: the texture's strands, a soft sheen where the surface turns away from
// the eye and light wrapped round the body. Mode 1 is the flash and the green
// light.

in vec2 uv;
in vec3 viewpos;
in vec3 viewnormal;
flat in vec3 lightdir;  // unit length: the model-view matrix is rigid

uniform sampler2D image;
uniform int mode;

out vec4 colour;

void main()
{
    vec3 base = texture(image, uv).rgb;
    vec3 n = normalize(viewnormal);
    if (!gl_FrontFacing)
        n = -n;
    vec3 l = lightdir;
    vec3 v = normalize(-viewpos);

    vec3 lampcolour = vec3(1.0, 0.74, 0.45);
    vec3 fill = vec3(0.09, 0.08, 0.1);
    float strength = 1.05;
    if (mode == 1) {
        lampcolour = vec3(0.55, 1.0, 0.45);
        fill = vec3(0.1, 0.2, 0.08);
        strength = 1.9;
    }
    float diffuse = max(dot(n, l) * 0.7 + 0.3, 0.0);
    float edge = 1.0 - max(dot(n, v), 0.0);
    float rim = edge * edge * sqrt(edge);  // edge to the power 2.5
    vec3 sheen = lampcolour * rim * 0.45 * (0.4 + 0.6 * max(dot(-v, l) * 0.5 + 0.5, 0.0));
    // thin ears and the fur's edge let the lamp shine through from behind
    float through = max(dot(-n, l), 0.0) * 0.35;
    vec3 c = base * (fill + lampcolour * (diffuse + through) * strength) + sheen * base * 2.0;
    c = vec3(1.0) - exp(-c * 1.4);
    colour = vec4(c, 1.0);
}
