#include "overlay.h"

#include <cstdio>

#include "shader.h"

GLuint overlayProgram(const char *what, const char *vertex, const char *fragment,
                      std::initializer_list<const char *> attributes)
{
    GLuint vs = createShader(GL_VERTEX_SHADER, vertex), fs = createShader(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        fprintf(stderr, "vesperlume-studio: %s does not compile (the log is on standard output)\n", what);
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    GLuint place = 0;
    for (const char *name : attributes)
        glBindAttribLocation(program, place++, name);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = "";
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        fprintf(stderr, "vesperlume-studio: %s does not link: %s\n", what, log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}
