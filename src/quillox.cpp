// Shared resources: created once by InitQuillox, released by FreeQuillox.
#include "quillox.h"

#include "matrix.h"
#include "vl_time.h"

// Holds the meshes, shader programs, textures, framebuffer names and matrices that the acts share
// as globals. InitQuillox sets the GL state and projection, so it needs a current context and must
// run before drawLetters or ende reads perspectivematrix.
Mesh3D *kitchen, *walls, *rat, *dnasegment, *tube, *phage, *ecoli, *logo1, *logo2;
Mesh3D *letters[26];

PDB dna;
Bone *bone;

GLfloat *sniff;
GLuint sniffvbo;
float coliscene[762];
float phagescene[480];
float phagecube[9][9][9][3];
float perspectivematrix[16];

GLuint kitchen_shader, rat_shader, dnatwist_shader, letter_shader;
GLuint square_shader, twist_shader, dof_shader, cell_shader;
GLuint kitchen_src[2], rat_src[2], dnatwist_src[2], letter_src[2];
GLuint square_src[2], twist_src[2], dof_src[2], cell_src[2];

GLuint square, squarevbo;
GLuint framebuffer, rendertexture, depthbuffer;

GLuint kitchentex, walltex, rattex, still, simplemessage, checkmessage;

int quillox_load_error;

void InitQuillox(int width, int height)
{
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    perspectiveMatrix(perspectivematrix, 35, (float)width / (float)height, 0.1f, 1500);
    // Picture time counts from here; in the browser this also unbinds the clock from the audio
    // until a stream starts.
    startTime();
}

void FreeQuillox()
{
}

void createSquare()
{
}

int readSniffTable(const char *, float *, unsigned int) { return -1; }
int readColiScene(const char *, float *) { return -1; }
