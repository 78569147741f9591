/*
 * Builds the shader programs for the studio's overlays and keeps their drawing from disturbing the
 * GL state it records. A SavedDrawState reads that state when constructed and writes it back when
 * its scope ends, so it belongs ahead of an overlay's first state change.
 */
#include "overlay.h"

#include <cstdio>

#include "shader.h"

GLuint overlayProgram(const char *what, const char *vertex, const char *fragment,
                      std::initializer_list<const char *> attributes)
{
    GLuint vs = createShader(GL_VERTEX_SHADER, vertex), fs = createShader(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        fprintf(stderr, "vesperlume-studio: %s does not compile (the log is on standard output)\n", what);
        // GL ignores a shader name of 0, so the one that did compile is freed without testing
        // which failed.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    GLuint place = 0;
    // Locations follow the order of the list and take effect at linking, so they must be set
    // before glLinkProgram. For {"position", "uv", "colour"} they are 0, 1 and 2.
    for (const char *name : attributes)
        glBindAttribLocation(program, place++, name);
    glLinkProgram(program);
    // Attached shaders are only marked here; GL frees them together with the program.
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

SavedDrawState::SavedDrawState()
{
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao_);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer_);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active_);
    // The 2D texture binding belongs to the active unit, so the caller's unit is recorded first
    // and unit 0 is then selected to read its binding.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrc_);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDst_);
    depth_ = glIsEnabled(GL_DEPTH_TEST);
    blend_ = glIsEnabled(GL_BLEND);
}

SavedDrawState::~SavedDrawState()
{
    glUseProgram((GLuint)program_);
    glBindVertexArray((GLuint)vao_);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)buffer_);
    // Unit 0 has to be active to get its texture back; only then can the caller's own unit be
    // selected again.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture_);
    glActiveTexture((GLenum)active_);
    glBlendFunc((GLenum)blendSrc_, (GLenum)blendDst_);
    if (depth_)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (blend_)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}
