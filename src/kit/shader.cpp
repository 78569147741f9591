#include "shader.h"

#include "assetfile.h"

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// What a live reload needs: which file each shader came from, and the
// programs made. Only the preview tool asks; the demo just fills them.
struct ShaderFile {
    GLuint shader;
    GLenum type;
    std::string file;
    std::string text;  // the file's text the shader now holds
};
std::vector<ShaderFile> shader_files;
std::vector<GLuint> linked_programs;

std::string infoLog(GLuint obj, bool program)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &length);
    std::string log((size_t)std::max(length, 1), '\0');
    if (program)
        glGetProgramInfoLog(obj, length, nullptr, log.data());
    else
        glGetShaderInfoLog(obj, length, nullptr, log.data());
    log.resize(strlen(log.c_str()));
    return log;
}

// A shader file's text through the checks every asset has (a regular file,
// opened without waiting, of at most kMaxShaderBytes), whole and without a
// zero byte; a UTF-8 byte-order mark before it is dropped, as GLSL would not
// take it. Start-up and a live reload both read through here. False with the
// reason in why; gone is set when there is no such name (any more).
bool readShaderText(const char *fn, std::string &text, char *why, size_t whySize, bool *gone)
{
    *gone = false;
    why[0] = '\0';
    long long size = 0;
    const int fd = openRegularFile(fn, kMaxShaderBytes, why, whySize, &size);
    if (fd < 0) {
        struct stat st;
        *gone = lstat(fn, &st) != 0 && errno == ENOENT;
        return false;
    }
    text.assign((size_t)size, '\0');
    size_t got = 0;
    while (got < (size_t)size) {
        const ssize_t n = read(fd, text.data() + got, (size_t)size - got);
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    close(fd);
    text.resize(got);
    text.erase(0, byteOrderMarkLength(text.data(), text.size()));
    if (got < (size_t)size)
        snprintf(why, whySize, "cannot be read whole");
    else if (text.empty())
        snprintf(why, whySize, "is empty");
    else if (text.find('\0') != std::string::npos)
        snprintf(why, whySize, "holds a zero byte; it is not GLSL text");
    return why[0] == '\0';
}
}  // namespace

// Before GLSL 3.30 "#line N" numbers the line after it N + 1.
const char kShaderPrefixGL[] =
    "#version 150\n"
    "#line 0\n";
// Fragment shaders of ES have no default float precision; samplers default to
// low precision, too little for a depth texture.
const char kShaderPrefixGLES[] =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n"
    "#line 1\n";
#if defined(VL_GLES) || defined(__EMSCRIPTEN__)
const char *const kShaderFilePrefix = kShaderPrefixGLES;
#else
const char *const kShaderFilePrefix = kShaderPrefixGL;
#endif

std::string shaderFileSource(const char *text)
{
    return std::string(kShaderFilePrefix) + text;
}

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
    std::string text;
    bool gone = false;
    const bool read = readShaderText(fn, text, why, sizeof why, &gone);
    GLuint shader = read ? createShader(shadertype, shaderFileSource(text.c_str()).c_str()) : 0;
    if (shader == 0) {
        printf("No shader for dinner\n");
        if (why[0])
            warning(fn, 0, "%s", why);
        else
            warning(fn, 0, "does not compile as a %s shader (the log is on standard output)", stage);
    } else {
        shader_files.push_back({shader, shadertype, fn, text});
    }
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
    linked_programs.push_back(program);
    return program;
}

// The shaders of a live program that holds `shader`, or 0 when it is gone or
// does not hold it.
static GLsizei shadersIfHolding(GLuint prg, GLuint shader, GLuint attached[8])
{
    GLsizei count = 0;
    if (!glIsProgram(prg))
        return 0;
    glGetAttachedShaders(prg, 8, &count, attached);
    return std::find(attached, attached + count, shader) == attached + count ? 0 : count;
}

// Binds every active attribute of `from` to its present place in `to` (which
// may be `from` itself), so that after the next link vertex arrays set up for
// the old program still feed the new one.
static void keepAttributePlaces(GLuint from, GLuint to)
{
    GLint attributes = 0;
    glGetProgramiv(from, GL_ACTIVE_ATTRIBUTES, &attributes);
    for (GLint i = 0; i < attributes; i++) {
        char name[128];
        GLint size;
        GLenum type;
        glGetActiveAttrib(from, (GLuint)i, sizeof name, nullptr, &size, &type, name);
        glBindAttribLocation(to, (GLuint)glGetAttribLocation(from, name), name);
    }
}

int reloadShaderFile(const char *fn, std::string &log)
{
    log.clear();
    // Only the files in use are read: anything else in the directory (an
    // editor's temporary file, a pipe, a huge file) is none of ours.
    if (std::none_of(shader_files.begin(), shader_files.end(),
                     [&](const ShaderFile &sf) { return sf.file == fn && glIsShader(sf.shader); }))
        return 0;
    std::string file;
    char why[160];
    bool gone = false;
    if (!readShaderText(fn, file, why, sizeof why, &gone)) {
        if (gone)
            return kShaderFileGone;
        log = std::string(fn) + ": " + why;
        return -1;
    }
    // The same text again (a save without changes, a copied directory): nothing to do.
    if (std::all_of(shader_files.begin(), shader_files.end(),
                    [&](const ShaderFile &sf) { return sf.file != fn || sf.text == file; }))
        return 0;
    const std::string text = shaderFileSource(file.c_str());
    const char *source = text.c_str();
    int relinked = 0;
    for (ShaderFile &sf : shader_files) {
        if (sf.file != fn || !glIsShader(sf.shader))
            continue;
        // The new text is tried on objects of its own first: a failure leaves
        // the programs in use untouched.
        GLuint trial = glCreateShader(sf.type);
        glShaderSource(trial, 1, &source, nullptr);
        glCompileShader(trial);
        GLint ok = GL_FALSE;
        glGetShaderiv(trial, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            log = std::string(fn) + " does not compile:\n" + infoLog(trial, false);
            glDeleteShader(trial);
            return -1;
        }
        for (GLuint prg : linked_programs) {
            GLuint attached[8];
            const GLsizei count = shadersIfHolding(prg, sf.shader, attached);
            if (count == 0)
                continue;
            GLuint test = glCreateProgram();
            for (GLsizei i = 0; i < count; i++)
                glAttachShader(test, attached[i] == sf.shader ? trial : attached[i]);
            keepAttributePlaces(prg, test);
            glLinkProgram(test);
            glGetProgramiv(test, GL_LINK_STATUS, &ok);
            if (!ok)
                log = std::string(fn) + " does not link:\n" + infoLog(test, true);
            glDeleteProgram(test);
            if (!ok) {
                glDeleteShader(trial);
                return -1;
            }
        }
        glDeleteShader(trial);
        // Every program holding the shader links with the new text: now the real ones.
        glShaderSource(sf.shader, 1, &source, nullptr);
        glCompileShader(sf.shader);
        sf.text = file;
        for (GLuint prg : linked_programs) {
            GLuint attached[8];
            const GLsizei count = shadersIfHolding(prg, sf.shader, attached);
            if (count == 0)
                continue;
            keepAttributePlaces(prg, prg);
            glLinkProgram(prg);
            relinked++;
        }
    }
    return relinked;
}

std::vector<std::string> loadedShaderFiles()
{
    std::vector<std::string> files;
    for (const ShaderFile &sf : shader_files)
        if (std::find(files.begin(), files.end(), sf.file) == files.end())
            files.push_back(sf.file);
    return files;
}

GLuint shaderFromKeptText(GLenum shadertype, const char *fn)
{
    for (auto sf = shader_files.rbegin(); sf != shader_files.rend(); ++sf) {
        if (sf->file != fn || sf->type != shadertype)
            continue;
        GLuint shader = createShader(shadertype, shaderFileSource(sf->text.c_str()).c_str());
        // The entry follows the new shader, so a live reload still finds it.
        if (shader)
            sf->shader = shader;
        return shader;
    }
    return 0;
}

void forgetLostPrograms()
{
    linked_programs.clear();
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
