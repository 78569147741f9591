// The demo itself: timeline, shared resources, phage block, Bezier paths and
// the scenes of the four acts. Every resource is a global created once by
// InitQuillox; scenes are functions of time and create nothing of their own.
#pragma once
#include "gl.h"

#include "mesh3d.h"
#include "pdb.h"
#include "bone.h"
#include "matrix.h"
#include "quillox_phage.h"

// Meshes, in loading order.
extern Mesh3D *kitchen, *walls, *rat, *dnasegment, *tube, *phage, *ecoli, *logo1, *logo2;
extern Mesh3D *letters[26];

// Computed models.
extern PDB dna;
extern Bone *bone;

// Tables.
extern GLfloat *sniff;
extern GLuint sniffvbo;
extern float coliscene[6 * kBacteriaCount];
extern float phagescene[6 * kPhagePathCount];
extern float phagecube[kBlockEdge][kBlockEdge][kBlockEdge][3];
extern float perspectivematrix[16];

// Shader programs and their (vertex, fragment) shader pairs.
extern GLuint kitchen_shader, rat_shader, dnatwist_shader, letter_shader;
extern GLuint square_shader, twist_shader, dof_shader, cell_shader, backdrop_shader;
extern GLuint kitchen_src[2], rat_src[2], dnatwist_src[2], letter_src[2];
extern GLuint square_src[2], twist_src[2], dof_src[2], cell_src[2], backdrop_src[2];

// Full-screen square and the offscreen render target.
extern GLuint square, squarevbo;
extern GLuint framebuffer, rendertexture, depthbuffer;
// With a multisampled frame: the offscreen target's samples (else 0).
extern GLuint multicolour, multidepth;
// Where a frame ends up: 0 (the window) when the picture goes 1:1 to it,
// else a target of the chosen size that the platform scales onto the window.
// Scenes bind this, never 0, when they leave the offscreen target.
extern GLuint screenframebuffer;

// Image textures.
extern GLuint kitchentex, walltex, rattex, still, simplemessage, checkmessage;

// Resources. When an asset file is missing or refused, InitQuillox names it on
// standard error, stops loading and sets quillox_load_error; the caller then
// tears down and exits with status 1. Otherwise the caller starts the clock
// right after it returns, so loading never counts against the timeline.
extern int quillox_load_error;
void InitQuillox(int width, int height);
// Releases every GL object and array InitQuillox made, also after a refusal part way.
void FreeQuillox();
void createSquare();
// For a live preview: reads every mesh, image, table, the rat's bone and the
// molecule from data/ again, as InitQuillox does. Every file is read and
// checked before any GL object changes; at the first refusal (named on
// standard error) nothing changes and the result is -1, else 0.
int ReloadQuilloxData();

// The frame's size changed (a browser window that the picture fills): the
// offscreen targets and the perspective follow it.
void ResizeQuillox(int width, int height);
// Set before InitQuillox where the GL context can be lost (a browser): the
// images' pixels stay in memory after their upload, for RebuildQuilloxGL.
extern bool quillox_keep_images;
// After the context was lost and a new one is current: every GL object made
// again from what is in memory (meshes, molecule, tables, shader texts,
// images), no file read, the scenes' state (the rat's pose, the colony, the
// crowd's camera) untouched. 0, or -1 when something would not build.
int RebuildQuilloxGL(int width, int height);

// The two text tables, GL-free so they can be tested alone. Both return 0, or
// -1 after naming the file (and line) on standard error.
int readSniffTable(const char *filename, float *sniff, unsigned int count);
int readColiScene(const char *filename, float *coliscene);

// Timeline: binds the screen target, clears the frame and runs the scene
// whose window holds t, the clock's reading for this frame (seconds since
// the end of loading). Reads no clock itself.
void PlayQuillox(double t);

// For a live preview that seeks, the state scenes carry between frames put
// back as it is before their first frame: the rat's head in its rest pose,
// the jumping camera of lots_of_phage at its first place.
void resetRatPose();
void resetLotsOfPhage();
// The state changes of one frame without its drawing, as the scene makes
// them at its local time: the rat's head turned as kitchen_ratview turns it,
// the jumping camera moved (and the random stream drawn) as lots_of_phage
// moves it. A replay brings the state to a later frame with these.
void poseRat(double time);
void advanceLotsOfPhage(double time);

// Phage block.
void randomSpeed();
void generateFractal(int x, int y, int z, int dim);

// Act one: the kitchen.
void drawKitchen(float *cameramatrix, int mode);
void drawRat(float *cameramatrix, double time, int mode);
void kitchen_stage1(double time);
void kitchen_stage2(double time);
void kitchen_ratview(double time);
void kitchen_lampblink(double time);
void kitchen_lampblink2(double time);
void kitchen_fisheye(double time);
void kitchen_in_green1(double time);
void kitchen_in_green2(double time);
void go_to_microscope(double time);

// A mesh's bounding sphere in model space (a radius below 0 for none), for
// leaving out the copies that fall wholly outside the view: a software
// rasteriser pays for every triangle sent, even those it clips away.
struct MeshBound {
    float centre[3];
    float radius;
};
MeshBound boundOf(const Mesh3D *mesh);
// The mesh drawn with modelmatrix at uniloc (the current program's), unless
// its bound so placed lies wholly outside the view of perspectivematrix.
void drawMeshInView(Mesh3D *mesh, const MeshBound &bound, GLint uniloc, const float *modelmatrix);

// Act two: bacteria and phages.
void drawColi(float *cameramatrix);
void drawPhage(float *cameramatrix, float posx, float posy, float posz, float rotx, float roty, float rotz);
void came_from_microscope(double time);
void flying_phage_0(double time);
void flying_phage_1(double time);
void flying_phage_2(double time);
void lots_of_phage(double time);
void lissajou_phage(double time);
void torusknot_phage(double time);
void phagefield(double time);

// Act three: DNA.
void drawspiral(const MeshBound &bound, GLint uniloc, float offset, float torsion, float x, float z);
void dnatwist(double time);
void realdna(double time);
void overthedna(double time);

// Act four: letters, the colony, the closing logos.
void credits(double time);
void greetings(double time);
void celldivide(double time);
void ende(float time);
