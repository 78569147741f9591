// The resources act four draws with, built the way the demo's start-up
// builds them, for the scene tests and the frame benchmark: the programs, the
// full-screen square, the offscreen target, the colony, the letters and the
// logos from data/, and a flat blue stand-in for the credits picture unless
// a real one is asked for. Needs a current context and the staged shaders/
// and data/ in the working directory.
#pragma once

#include "celldivide.h"
#include "matrix.h"
#include "quillox.h"
#include "shader.h"
#include "texture.h"

namespace finale_stage {

inline GLuint link(const char *vs, const char *fs, GLuint pair[2])
{
    pair[0] = loadShader(GL_VERTEX_SHADER, vs);
    pair[1] = loadShader(GL_FRAGMENT_SHADER, fs);
    return createProgram(2, pair);
}

// False when a mesh file is missing.
inline bool build(int width, int height, bool realStill)
{
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    perspectiveMatrix(perspectivematrix, 35, (float)width / (float)height, 0.1f, 1500);

    static const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &square);
    glBindVertexArray(square);
    glGenBuffers(1, &squarevbo);
    glBindBuffer(GL_ARRAY_BUFFER, squarevbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glBindVertexArray(0);

    initCells();

    letter_shader = link("shaders/letter.vs", "shaders/letter.fs", letter_src);
    square_shader = link("shaders/square.vs", "shaders/square.fs", square_src);
    dof_shader = link("shaders/dof.vs", "shaders/dof.fs", dof_src);
    cell_src[0] = square_src[0];
    cell_src[1] = loadShader(GL_FRAGMENT_SHADER, "shaders/cell.fs");
    cell_shader = createProgram(2, cell_src);
    dnatwist_shader = link("shaders/dnatwist.vs", "shaders/dnatwist.fs", dnatwist_src);

    char name[] = "data/?.obj";
    for (int i = 0; i < 26; i++) {
        name[5] = (char)('a' + i);
        letters[i] = loadOBJ(name);
        if (!letters[i])
            return false;
        glBindVertexArray(letters[i]->vao);
        bindVarToBuff(letter_shader, "vertex", letters[i]->vbo[0], 3);
        bindVarToBuff(letter_shader, "normal", letters[i]->vbo[1], 3);
        bindVarToBuff(letter_shader, "tcoord", letters[i]->vbo[3], 2);
    }
    logo1 = loadOBJ("data/logo1.obj");
    logo2 = loadOBJ("data/logo2.obj");
    if (!logo1 || !logo2)
        return false;
    for (Mesh3D *m : {logo1, logo2}) {
        glBindVertexArray(m->vao);
        bindVarToBuff(dnatwist_shader, "vertex", m->vbo[0], 3);
        bindVarToBuff(dnatwist_shader, "normal", m->vbo[1], 3);
    }
    glBindVertexArray(square);
    for (GLuint p : {square_shader, dof_shader, cell_shader})
        bindVarToBuff(p, "vertex", squarevbo, 2);
    glBindVertexArray(0);

    // The offscreen target, as the resources make it.
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenTextures(1, &depthbuffer);
    glBindTexture(GL_TEXTURE_2D, depthbuffer);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthbuffer, 0);
    glGenTextures(1, &rendertexture);
    glBindTexture(GL_TEXTURE_2D, rendertexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rendertexture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    if (realStill) {
        still = loadPNGTexture("data/still.png");
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return true;
    }
    // A flat blue stand-in for the credits picture, so letters stand out.
    static const unsigned char blue[4 * 4] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    glGenTextures(1, &still);
    glBindTexture(GL_TEXTURE_2D, still);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
}

}  // namespace finale_stage
