// GLSL programs: load, compile, link, validate, bind attributes, delete.
// Every failure prints a line on standard output and yields 0; loadShader also
// names the file and what went wrong (not a regular file, empty, does not
// compile as a vertex or fragment shader) in one line on standard error.
#pragma once
#include "gl.h"

#include <string>

GLuint createShader(GLenum shadertype, const char *source);
GLuint loadShader(GLenum shadertype, const char *fn);
GLuint createProgram(int count, GLuint *shaders);
void deleteProgram(GLuint prg, int count, GLuint *shaders);
void shaderError(GLuint obj, int type);
void bindVarToBuff(GLuint prg, const char *varname, GLuint buffer, GLint size);

// For a live preview: takes the file's new text into every shader loaded from
// fn and relinks every program holding one. The text is first compiled and
// linked on trial objects; on a failure nothing in use changes, log holds the
// compiler's or linker's words and the result is -1. Otherwise the number of
// programs relinked.
int reloadShaderFile(const char *fn, std::string &log);
