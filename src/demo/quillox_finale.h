// Act four: the placement math of the credits ring, the greetings curve and
// the closing logos, apart from GL so it can be tested without a window.
// The scenes in quillox_finale.cpp only walk these layouts and draw.
//
// Defaults: the credits ring has radius 10 and its centre 70 units in front
// of the eye; letters are 7 apart (6.6 from the fifth letter of the coding
// name on); the greetings curve is an 18-point Bezier curve that each
// character runs in 4 s, 0.4 s after the one before it; the logos stand
// 14.266 units away and the camera sways 0.7 rad either side.
#pragma once
#include "gl.h"

// One letter to draw: its mesh index ('a' = 0) and where it stands in view space.
struct LetterPlacement {
    int letter;
    float x, y, z;
};

// The three names of the credits ring, in draw order.
constexpr int kCreditNames = 3;
extern const char *const credit_names[kCreditNames];
extern const double kCreditPhases[kCreditNames];
constexpr int kCreditLetters = 17;  // 6 + 5 + 6

// The greeting line and the curve it runs along.
extern const char kGreetingText[];
constexpr int kGreetingLength = 94;
constexpr int kGreetingDegree = 17;
extern const float kGreetingPoints[3 * (kGreetingDegree + 1)];
// Eleven consecutive characters are on the curve at once at most; one slot
// more leaves room for a percent that rounds onto both ends.
constexpr int kGreetingSlots = 12;

// x of letter i of a name; the coding name (code = true) closes up its last two letters.
float creditLetterX(int i, bool code);
// Height and depth of a name on the ring at absolute time t with phase phi.
void creditRing(double t, double phi, float *ypos, float *zpos);
// Every letter of the three names at absolute time t; returns the count (17).
int creditsLayout(double t, LetterPlacement out[kCreditLetters]);

// Each name carries its role: a small word in the same letters standing just
// above the name's first letters, on the name's own plane, so it moves with
// the name wherever the ring turns it.
extern const char *const credit_roles[kCreditNames];
constexpr int kCreditLabelLetters = 17;  // 4 + 8 + 5
constexpr float kCreditLabelScale = 0.3f;
// The role's letters of name `name` standing over a name at (ypos, zpos); returns the count.
int creditLabelLayout(int name, float ypos, float zpos, LetterPlacement *out);

// How much of each name shows, 0 to 1. Names on the ring pass in front of
// one another; a name that a nearer one covers by more than about a third
// of its height fades out (and back in), so what shows is never a name half
// hidden by another. Only the heights count: every name spans about the same
// width. Covered is the share of a name's height, as seen from the eye,
// that a nearer name's letters cover.
void creditVisibility(double t, float visible[kCreditNames]);

// Where the still picture goes across a frame: its own aspect kept at the
// frame's height and centred, because the names' ring keeps its shape at
// any width (the field of view is vertical). On a frame wider than the
// picture the margins continue its edge columns; on a narrower one its sides
// fall outside. Writes the left and right edge in pixels.
void stillSpan(int width, int height, int stillwidth, int stillheight, int *x0, int *x1);
float creditCovered(float y, float z, float nearY, float nearZ);

// Curve parameter of character i at local time t; the character is drawn
// while it lies in [0, 1].
float greetingPercent(double t, int i);
bool greetingVisible(float percent, char c);
// The point of the greetings curve at percent, summed term by term in double
// and stored as float after every term.
void greetingPoint(float percent, float pos[3]);
// The letters on the curve at local time t; returns how many.
int greetingsLayout(double t, LetterPlacement out[kGreetingSlots]);

// Model matrix of a letter standing at (x, y, z): translation times a
// 3π/2 turn about x, which stands a letter modelled along +z facing -y
// upright and facing the viewer.
void letterModelMatrix(float x, float y, float z, float m[16]);

// The greetings' depth of field gathers at a quarter of the offscreen target's size
// into a target of its own: the blurred letters and the part of them that
// nearer letters spread over what lies behind. Made by the scene on first use (and again when
// the offscreen target's size changes); freed with the other resources.
extern GLuint dofframebuffer, dofblurred, dofnearer;
extern int dofwidth, dofheight;  // the full size the targets serve
void createDofTargets(int width, int height);
void freeDofTargets();

// The credits' backdrop: the still picture scaled to the frame, with the
// names that are fading drawn over it see-through (they cast no shadow).
// Made by the scene on first use, like the depth of field's targets.
extern GLuint creditframebuffer, creditbackdrop, creditdepth, creditstillframebuffer;
extern int creditwidth, creditheight;
void createCreditTargets(int width, int height);
void freeCreditTargets();
// Before a compositing pass reads the offscreen target: when the target is
// multisampled, its samples are resolved into rendertexture and depthbuffer
// (through a framebuffer of its own holding those two); with one sample the
// scene drew straight into them and this only binds screenframebuffer.
// Leaves screenframebuffer bound either way. With samples the greetings also
// draw their letters once more straight into that framebuffer, for the depth
// of field's taps, which need each texel's own distance.
extern GLuint resolveframebuffer;
void resolveOffscreen();
// The colony drawn cell by cell into a float field, then coloured in one
// pass, instead of every pixel walking the cell list: the faster way on a
// software rasteriser whose branches cost both sides. Needs blending into
// RGBA32F; off by default (the host sets it where it is the faster path).
extern bool quillox_colony_splat;
// Builds the field path's programs and its target for a frame of this size
// and draws the colony once through them into the bound framebuffer (which
// the next frame clears), ahead of the colony's first frame, which otherwise
// pays for it; the colony does not step. False when this GL cannot draw it.
bool PrepareColonyField(int width, int height);
// Everything the scenes of acts three and four made for themselves.
void freeFinaleTargets();
// The same after a lost context: the names forgotten, nothing deleted.
void forgetFinaleTargets();

// The swaying camera of the closing scene and the logos' opposite angles.
void endeEye(float time, float eye[3]);
void endeCamera(float time, float cameramatrix[16]);
float endeLogoAngle(float time, int logo);  // logo 0 or 1
// camera × translation to the logos' stand × rotation about z by angle.
void endeLogoMatrix(const float cameramatrix[16], float angle, float m[16]);
