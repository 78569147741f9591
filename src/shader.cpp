#include "shader.h"

#include "assetfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

GLuint createShader(GLenum shadertype, const char *source)
{
    // No text, no compilation: the caller reports the missing shader.
    if (!source)
        return 0;
    GLuint shader = glCreateShader(shadertype);
    if (shader == 0)
        return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_FALSE) {
        shaderError(shader, 2);
        // Every create has its release, on the error path too.
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint loadShader(GLenum shadertype, const char *fn)
{
    // Besides the line on standard output, a failure names the file and the
    // stage on standard error, so a person knows which file to mend.
    const char *stage = shadertype == GL_VERTEX_SHADER ? "vertex" : "fragment";
    char why[160] = "";
    char *text = nullptr;
    long long size = 0;
    int fd = openRegularFile(fn, kMaxShaderBytes, why, sizeof why, &size);
    if (fd >= 0) {
        if (size == 0)
            snprintf(why, sizeof why, "is empty");
        text = (char *)malloc((size_t)size + 1);
        size_t got = 0;
        while (text && got < (size_t)size) {
            ssize_t n = read(fd, text + got, (size_t)size - got);
            if (n <= 0)
                break;
            got += (size_t)n;
        }
        if (text)
            text[got] = '\0';
        if (text && got < (size_t)size) {
            snprintf(why, sizeof why, "cannot be read whole");
        } else if (text && strlen(text) < got) {
            snprintf(why, sizeof why, "holds a zero byte; it is not GLSL text");
        }
        close(fd);
        if (why[0]) {
            free(text);
            text = nullptr;
        }
    }
    GLuint shader = text ? createShader(shadertype, text) : 0;
    if (shader == 0) {
        printf("No shader for dinner\n");
        if (why[0])
            warning(fn, 0, "%s", why);
        else
            warning(fn, 0, "does not compile as a %s shader (the log is on standard output)", stage);
    }
    free(text);
    return shader;
}

GLuint createProgram(int count, GLuint *shaders)
{
    GLuint program = glCreateProgram();
    // GL refuses to attach 0 or a name that is no shader; skipping them gives the
    // same program without leaving an error behind.
    for (int i = 0; i < count; i++)
        if (shaders[i] != 0 && glIsShader(shaders[i]))
            glAttachShader(program, shaders[i]);
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_FALSE) {
        shaderError(program, 1);
        glDeleteProgram(program);  // the shaders stay the caller's
        return 0;
    }
    glValidateProgram(program);
    glGetProgramiv(program, GL_VALIDATE_STATUS, &status);
    if (status == GL_FALSE) {
        shaderError(program, 1);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void deleteProgram(GLuint prg, int count, GLuint *shaders)
{
    const bool isProgram = prg != 0 && glIsProgram(prg);
    GLuint attached[16];
    GLsizei nattached = 0;
    if (isProgram)
        glGetAttachedShaders(prg, 16, &nattached, attached);
    for (int i = 0; i < count; i++) {
        // A shader shared by several programs is detached once per program; GL deletes it
        // when the last one lets go, so later calls must not name it again.
        bool isAttached = false;
        for (GLsizei k = 0; k < nattached; k++)
            if (attached[k] == shaders[i])
                isAttached = true;
        if (isAttached)
            glDetachShader(prg, shaders[i]);
        if (shaders[i] != 0 && glIsShader(shaders[i]))
            glDeleteShader(shaders[i]);
    }
    if (isProgram)
        glDeleteProgram(prg);
}

void shaderError(GLuint obj, int type)
{
    GLint length = 0;
    if (type == 1)
        glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        printf("\n");
        return;
    }
    char *log = (char *)malloc((size_t)length);
    if (!log) {
        printf("No have enough memory for error message (except this one)\n");
        return;
    }
    log[0] = '\0';
    if (type == 1)
        glGetProgramInfoLog(obj, length, nullptr, log);
    else
        glGetShaderInfoLog(obj, length, nullptr, log);
    log[length - 1] = '\0';
    printf("%s\n", log);
    free(log);
}

void bindVarToBuff(GLuint prg, const char *varname, GLuint buffer, GLint size)
{
    GLint location = glGetAttribLocation(prg, varname);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // An attribute the program does not use has location -1; GL would reject the calls.
    if (location < 0)
        return;
    glVertexAttribPointer((GLuint)location, size, GL_FLOAT, GL_FALSE, 0, (void *)0);
    glEnableVertexAttribArray((GLuint)location);
}
