// GLSL programs: load, compile, link, validate, bind attributes, delete.
// Every failure prints a line on standard output and yields 0; loadShader also
// names the file and what went wrong (not a regular file, empty, does not
// compile as a vertex or fragment shader) in one line on standard error.
#pragma once
#include "gl.h"

#include <string>
#include <vector>

// The files under shaders/ are written once, in what GLSL 1.50 and GLSL ES
// 3.00 have in common, without a #version line. Loading one puts this before
// its text: the version of the GL being built for (ES 3.00 with VL_GLES or
// under emscripten, with default precisions) and a #line that keeps the
// compiler's line numbers those of the file.
extern const char *const kShaderFilePrefix;
// Both prefixes, whichever this build uses, for checking the files against each.
extern const char kShaderPrefixGL[], kShaderPrefixGLES[];
// A shader file's text as it is compiled: kShaderFilePrefix, then the text.
std::string shaderFileSource(const char *text);

// source is a whole shader, #version included.
GLuint createShader(GLenum shadertype, const char *source);
// fn is a shader file, compiled as shaderFileSource gives it.
GLuint loadShader(GLenum shadertype, const char *fn);
GLuint createProgram(int count, GLuint *shaders);
void deleteProgram(GLuint prg, int count, GLuint *shaders);
void shaderError(GLuint obj, int type);
void bindVarToBuff(GLuint prg, const char *varname, GLuint buffer, GLint size);

// For a live preview: takes the file's new text into every shader loaded from
// fn and relinks every program holding one. A file that no shader was loaded
// from is not read (0); the file is read with the same checks as at start-up.
// The text is first compiled and linked on trial objects; on a failure
// (refused, does not compile or link) nothing in use changes, log holds the
// reason or the compiler's or linker's words and the result is -1. When the
// name is gone (an editor's file renamed away before it was read) the result
// is kShaderFileGone and nothing changes. Otherwise the number of programs
// relinked, 0 when the text is the one in use.
constexpr int kShaderFileGone = -2;
int reloadShaderFile(const char *fn, std::string &log);
// The files shaders were loaded from, each once.
std::vector<std::string> loadedShaderFiles();

// After the GL context was lost (a browser drops it on a GPU reset): every
// shader and program made before is gone, the texts read stay. A shader of
// the text last loaded from fn compiled again, without reading the file; 0
// (with the compiler's line on standard output) when none was loaded or it
// does not compile. forgetLostPrograms drops the programs of the lost context
// from the live reload's list.
GLuint shaderFromKeptText(GLenum shadertype, const char *fn);
void forgetLostPrograms();
