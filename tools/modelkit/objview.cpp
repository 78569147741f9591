// objview: a quick look at an OBJ mesh before the demo shows it.
//
//   objview in.obj out.png [--size 800x600]
//
// Loads the file with the demo's own OBJ parser (so what you see is what the
// demo loads) and renders it offscreen, lit, from four angles into one PNG:
// front, right side, top and three-quarter. Faces seen from behind are red,
// so inverted winding shows at once. Needs an X display with GLX 3.2
// (Xvfb with Mesa llvmpipe will do).
#include "gl.h"

#include <GL/glx.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "mesh3d.h"
#include "modelkit/image.h"
#include "modelkit/mesh.h"

namespace {

// The view matrices hold only rotations and a translation, so their upper 3x3 part turns normals
// correctly without an inverse transpose. The result is in view space, which keeps the lights
// fixed to the camera while the model turns.
const char *kVertexShader = R"(#version 150
in vec3 position;
in vec3 normal;
uniform mat4 projection;
uniform mat4 view;
out vec3 viewNormal;
void main() {
    viewNormal = mat3(view) * normal;
    gl_Position = projection * view * vec4(position, 1.0);
}
)";

// Interpolation shortens normals between corners, hence the normalize. Back faces return before
// any lighting, so their red is the same flat colour at every angle. For a front face looking
// straight at the viewer, key is about 0.70 and fill about 0.62, so the surface colour is scaled
// by 0.18 + 0.49 + 0.155, roughly 0.82, before the gamma curve.
const char *kFragmentShader = R"(#version 150
in vec3 viewNormal;
out vec4 colour;
void main() {
    vec3 n = normalize(viewNormal);
    if (!gl_FrontFacing) { colour = vec4(0.8, 0.15, 0.1, 1.0); return; }
    float key = max(dot(n, normalize(vec3(0.4, 0.6, 0.7))), 0.0);
    float fill = max(dot(n, normalize(vec3(-0.6, -0.2, 0.5))), 0.0);
    vec3 c = vec3(0.85, 0.82, 0.75) * (0.18 + 0.7 * key + 0.25 * fill);
    colour = vec4(pow(c, vec3(1.0 / 2.2)), 1.0);
}
)";

struct View {
    const char *label;
    float yaw, pitch;  // degrees: yaw turns the model about y, pitch tips it towards the viewer
};
// The index of an entry also picks its tile: v % 2 is the column and v / 2 the row, both when
// drawing and when labelling.
constexpr View kViews[4] = {{"front", 0, 0}, {"right", -90, 0}, {"top", 0, 90}, {"three-quarter", -35, 25}};
const mk::Color kBackground{0.16f, 0.18f, 0.22f, 1};

int usage()
{
    std::fprintf(stderr, "usage: objview in.obj out.png [--size WxH]\n");
    return 2;
}

GLuint compile(GLenum type, const char *src)
{
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "objview: shader: %s\n", log);
    }
    return s;
}

// A GL 3.2 core, forward-compatible context on a small pbuffer; drawing goes to an FBO.
bool createContext(Display *dpy, GLXContext *ctx, GLXPbuffer *pbuf)
{
    // This config serves only the pbuffer and the context. No depth bits are asked for, because
    // the framebuffer object built in main brings its own depth buffer.
    const int fbAttribs[] = {GLX_DRAWABLE_TYPE,
                             GLX_PBUFFER_BIT,
                             GLX_RENDER_TYPE,
                             GLX_RGBA_BIT,
                             GLX_RED_SIZE,
                             8,
                             GLX_GREEN_SIZE,
                             8,
                             GLX_BLUE_SIZE,
                             8,
                             None};
    int count = 0;
    GLXFBConfig *configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), fbAttribs, &count);
    if (!configs || count == 0)
        return false;
    // XFree releases just the array that glXChooseFBConfig allocated. The config handle copied out
    // of it stays valid for the two creation calls below.
    GLXFBConfig config = configs[0];
    XFree(configs);
    using CreateContextAttribs = GLXContext (*)(Display *, GLXFBConfig, GLXContext, Bool, const int *);
    // This entry point belongs to a GLX extension, so it is looked up at run time.
    auto create = (CreateContextAttribs)glXGetProcAddressARB((const GLubyte *)"glXCreateContextAttribsARB");
    if (!create)
        return false;
    const int ctxAttribs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                              3,
                              GLX_CONTEXT_MINOR_VERSION_ARB,
                              2,
                              GLX_CONTEXT_FLAGS_ARB,
                              GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB,
                              GLX_CONTEXT_PROFILE_MASK_ARB,
                              GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                              None};
    *ctx = create(dpy, config, nullptr, True, ctxAttribs);
    if (!*ctx)
        return false;
    // The context needs a drawable to become current, but nothing is drawn into this one, so 16x16
    // is enough whatever size the picture has.
    const int pbAttribs[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
    *pbuf = glXCreatePbuffer(dpy, config, pbAttribs);
    return glXMakeContextCurrent(dpy, *pbuf, *pbuf, *ctx);
}

mk::Mat4 perspective(float fovyDegrees, float aspect, float zNear, float zFar)
{
    // Dividing by 360 instead of 180 converts to radians and halves the angle in one step. For 30
    // degrees f is 1 / tan(15 degrees), about 3.73.
    float f = 1.0f / std::tan(fovyDegrees * 3.14159265f / 360.0f);
    mk::Mat4 p;
    for (float &v : p.m)
        v = 0;
    // Elements are stored by column, so m[11] = -1 copies -z into w for the perspective divide.
    // Depth runs from -1 at zNear to 1 at zFar: with planes 1 and 3, m[10] is -2 and m[14] is -3,
    // so z = -1 gives -1 / 1 and z = -3 gives 3 / 3.
    p.m[0] = f / aspect, p.m[5] = f, p.m[10] = (zFar + zNear) / (zNear - zFar), p.m[11] = -1;
    p.m[14] = 2 * zFar * zNear / (zNear - zFar);
    return p;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const char *inPath = argv[1];
    std::string outPath = argv[2];
    int width = 800, height = 600;
    for (int i = 3; i < argc; ++i) {
        // A --size without a value after it fails this test and ends in the usage branch. The
        // lower limit of 16 also keeps both tile dimensions at 8 or more, so the aspect ratio
        // never divides by zero.
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 16 || height < 16 || width > 8192 ||
                height > 8192)
                return usage();
        } else {
            return usage();
        }
    }

    // The mesh is read before the display is opened, so a file that does not load ends the run
    // without needing an X server.
    Mesh3D *mesh = parseOBJ(inPath);
    if (!mesh)
        return 1;
    // vcount counts floats, not points, hence the division by three. The first point seeds both
    // corners of the box; starting from zero would stretch it to the origin for a mesh lying
    // elsewhere.
    mk::Bounds b{};
    unsigned positions = mesh->vcount / 3;
    for (unsigned i = 0; i < positions; ++i) {
        mk::Vec3 p{mesh->vertices[3 * i], mesh->vertices[3 * i + 1], mesh->vertices[3 * i + 2]};
        if (i == 0)
            b = {p, p};
        b.min = {std::fmin(b.min.x, p.x), std::fmin(b.min.y, p.y), std::fmin(b.min.z, p.z)};
        b.max = {std::fmax(b.max.x, p.x), std::fmax(b.max.y, p.y), std::fmax(b.max.z, p.z)};
    }
    mk::Vec3 centre = (b.min + b.max) * 0.5f;
    // Half the diagonal is the radius of a sphere around the whole box, so the model fits at any
    // rotation. The floor keeps the camera distance and the depth range above zero when all points
    // coincide.
    float radius = std::fmax(mk::length(b.max - b.min) * 0.5f, 1e-4f);

    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "objview: cannot open the X display (is $DISPLAY set?)\n");
        return 1;
    }
    GLXContext ctx = nullptr;
    GLXPbuffer pbuf = 0;
    if (!createContext(dpy, &ctx, &pbuf)) {
        std::fprintf(stderr, "objview: no OpenGL 3.2 context on this display\n");
        return 1;
    }

    // One full-size target holds all four tiles. It stays bound from here until glReadPixels,
    // which reads from it.
    GLuint fbo, rb[2];
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "objview: offscreen target incomplete\n");
        return 1;
    }

    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
    // Locations take effect only at link time, so these three calls must come before
    // glLinkProgram. Slots 0 and 1 have to match the glVertexAttribPointer calls below.
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "normal");
    glBindFragDataLocation(program, 0, "colour");
    glLinkProgram(program);
    glUseProgram(program);

    // A core profile draws only with a vertex array object bound. It records the attribute layout
    // and also the index buffer, which is why glDrawElements can pass a null offset later.
    GLuint vao, vbo[3];
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(3, vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo[0]);
    // The mesh counts are numbers of floats or indices, and each takes four bytes.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh->vcount) * 4, mesh->vertices, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, vbo[1]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh->ncount) * 4, mesh->normals, GL_STATIC_DRAW);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(1);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, vbo[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->icount) * 4, mesh->indices, GL_STATIC_DRAW);

    glClearColor(kBackground.r, kBackground.g, kBackground.b, 1);
    // glClear ignores the viewport, so this single call covers all four tiles and any strip left
    // over by an odd size.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // Integer halves: a width of 801 gives tiles of 400 and leaves one column in the background
    // colour. At a height of 600 the upper tiles start at GL row 300 and the lower ones at row 0.
    int tw = width / 2, th = height / 2;
    // At this distance the bounding sphere just touches the top and bottom edges of a 30 degree
    // view, since 15 degrees is half of it. That is about 3.86 radii, which puts the near plane at
    // 2.36 and the far plane at 5.36 radii.
    float distance = radius / std::sin(15.0f * 3.14159265f / 180.0f);
    mk::Mat4 projection = perspective(30, float(tw) / float(th),
                                      distance - radius * 1.5f > 0 ? distance - radius * 1.5f : distance * 0.01f,
                                      distance + radius * 1.5f);
    glUniformMatrix4fv(glGetUniformLocation(program, "projection"), 1, GL_FALSE, projection.m);
    for (int v = 0; v < 4; ++v) {
        // tiles left to right, top to bottom (GL rows run bottom-up)
        glViewport((v % 2) * tw, height - (v / 2 + 1) * th, tw, th);
        // The product applies from right to left: centre the model on the origin, yaw it, pitch
        // it, then push it away from the camera. Centring has to come first, or the model would
        // swing around the origin of its file instead of its own middle.
        mk::Mat4 view = mk::translation({0, 0, -distance}) * mk::rotation({1, 0, 0}, kViews[v].pitch) *
                        mk::rotation({0, 1, 0}, kViews[v].yaw) * mk::translation(centre * -1.0f);
        glUniformMatrix4fv(glGetUniformLocation(program, "view"), 1, GL_FALSE, view.m);
        glDrawElements(GL_TRIANGLES, GLsizei(mesh->icount), GL_UNSIGNED_INT, nullptr);
    }

    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The error is fetched before the clean-up calls, so it speaks for the rendering and the
    // readback. It is acted on only after everything is released.
    GLenum err = glGetError();
    mk::Image img = mk::makeImage(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // GL delivers the bottom row first while the image starts at the top, so y = 0 reads
            // row height - 1.
            const unsigned char *p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
            mk::setPixel(img, x, y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1});
        }
    // Text scales with the tile: a tile 300 high gets about 16.7 pixels, and tiles under 180 stay
    // at 10.
    float textPx = std::fmax(10.0f, float(th) / 18.0f);
    for (int v = 0; v < 4; ++v)
        mk::drawText(img, kViews[v].label, float((v % 2) * tw) + 6, float((v / 2) * th) + textPx + 4, textPx,
                     {0.9f, 0.9f, 0.6f, 1});
    char info[160];
    std::snprintf(info, sizeof info, "%u positions, %u triangles, size %.3g x %.3g x %.3g", positions, mesh->icount / 3,
                  double(b.max.x - b.min.x), double(b.max.y - b.min.y), double(b.max.z - b.min.z));
    mk::drawText(img, info, 6, float(height) - 6, textPx, {0.9f, 0.9f, 0.6f, 1});

    // GL objects can be deleted only while their context is current. The context is therefore let
    // go after them, then destroyed, and the display connection it depends on closes last.
    glDeleteBuffers(3, vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    glDeleteRenderbuffers(2, rb);
    glDeleteFramebuffers(1, &fbo);
    glXMakeContextCurrent(dpy, None, None, nullptr);
    glXDestroyPbuffer(dpy, pbuf);
    glXDestroyContext(dpy, ctx);
    XCloseDisplay(dpy);
    freeMesh3D(mesh);  // its GL handles are zero: parseOBJ does not upload
    // After a GL error no PNG is written, so a doubtful picture does not replace an earlier one.
    if (err != GL_NO_ERROR) {
        std::fprintf(stderr, "objview: GL error 0x%x\n", err);
        return 1;
    }
    return mk::writePNG(outPath, img) ? 0 : 1;
}
