#version 150
// Full-screen square shared by the compositing programs and the colony:
// "vertex" is a clip-space corner, uv the matching 0..1 texture coordinate.
in vec2 vertex;
out vec2 uv;

void main()
{
    uv = vertex * 0.5 + 0.5;
    gl_Position = vec4(vertex, 0.0, 1.0);
}
