// Act three: twisting DNA columns, the molecule, the flight over the DNA.
#include "quillox.h"
#include "quillox_dna.h"
#include "quillox_finale.h"

namespace {

// Resolves the offscreen target if it is multisampled, puts its colour on unit 1 and a message on unit 0, then draws
// the full-screen square through the twist compositor.
void compositeMessage(GLuint message)
{
    resolveOffscreen();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, message);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, rendertexture);
    glUseProgram(twist_shader);
    glUniform1i(glGetUniformLocation(twist_shader, "still"), 0);
    glUniform1i(glGetUniformLocation(twist_shader, "geometry"), 1);
    glBindVertexArray(square);
    glBindBuffer(GL_ARRAY_BUFFER, squarevbo);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

// The atoms are closed spheres seen from outside, so their far halves never
// show; skipping them halves the pixels shaded. Runs of atoms wholly outside
// the view are not sent at all, nor the triangles facing away from the eye:
// a software rasteriser pays for each triangle it culls nearly as much as
// for one it draws. The loader winds the spheres
// clockwise seen from outside. Culling is off again afterwards, as the other
// scenes expect.
void drawMoleculeFrontFaces(const float *modelmatrix)
{
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    drawPDBInView(dna, perspectivematrix, modelmatrix, true);
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
}

}  // namespace

// Left out when the segment lies outside the view (the columns reach above
// and below the frame).
void drawspiral(const MeshBound &bound, GLint uniloc, float offset, float torsion, float x, float z)
{
    float modelmatrix[16];
    dnaSegmentMatrix(offset, torsion, x, z, modelmatrix);
    drawMeshInView(dnasegment, bound, uniloc, modelmatrix);
}

void dnatwist(double time)
{
    float torsion[4];
    for (int c = 0; c < 4; c++)
        torsion[c] = dnaTorsion(c, time);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glUseProgram(dnatwist_shader);
    glUniformMatrix4fv(glGetUniformLocation(dnatwist_shader, "perspective"), 1, GL_FALSE, perspectivematrix);
    GLuint uniloc = glGetUniformLocation(dnatwist_shader, "modelmatrix");

    // The segment is closed and wound counter-clockwise outward: its far side
    // is always hidden, so the rasteriser need not shade it first.
    glEnable(GL_CULL_FACE);
    // The columns are interleaved segment by segment.
    const MeshBound bound = boundOf(dnasegment);
    for (float offset = 0; offset < kDnaSegmentsPerColumn; offset++)
        for (int c = 0; c < 4; c++)
            drawspiral(bound, (GLint)uniloc, offset, torsion[c], kDnaColumns[c].x, kDnaColumns[c].z);
    glDisable(GL_CULL_FACE);

    compositeMessage(simplemessage);
}

void realdna(double time)
{
    float modelmatrix[16];
    realdnaModelView(time, modelmatrix);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glUseProgram(dnatwist_shader);
    glUniformMatrix4fv(glGetUniformLocation(dnatwist_shader, "perspective"), 1, GL_FALSE, perspectivematrix);
    glUniformMatrix4fv(glGetUniformLocation(dnatwist_shader, "modelmatrix"), 1, GL_FALSE, modelmatrix);
    drawMoleculeFrontFaces(modelmatrix);

    compositeMessage(checkmessage);
}

void overthedna(double time)
{
    Camera c{{}, {}, {kDnaUp[0], kDnaUp[1], kDnaUp[2]}};
    overthednaCamera(time, c.eye, c.target);
    float cameramatrix[16];
    lookAt(cameramatrix, c);

    glUseProgram(dnatwist_shader);
    glUniformMatrix4fv(glGetUniformLocation(dnatwist_shader, "perspective"), 1, GL_FALSE, perspectivematrix);
    glUniformMatrix4fv(glGetUniformLocation(dnatwist_shader, "modelmatrix"), 1, GL_FALSE, cameramatrix);
    drawMoleculeFrontFaces(cameramatrix);
}
