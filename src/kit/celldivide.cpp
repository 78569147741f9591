/*
 * Simulates a colony of drifting, dividing cells on the CPU and hands their positions to the GPU
 * as bytes in a one-channel texture. initCells must run first, since it creates the texture, the
 * pixel buffer and the cell array. Each updateCells then steps the cells by the time since the
 * previous update, writes their coordinates into the mapped buffer and copies that buffer into the
 * texture.
 */
#include "celldivide.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "texture.h"

Cells cells;
GLuint celltexture;
GLuint cellbuffer;

namespace {

double prevtime = 0;

// Truncation toward zero to a 32-bit integer; values outside that range (far
// off-screen cells) give the integer minimum, as the hardware conversion does,
// instead of undefined behaviour.
int32_t truncToInt(double d)
{
    // The negated test also catches NaN, which fails both comparisons and so gives INT32_MIN.
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return INT32_MIN;
    return (int32_t)d;
}

}  // namespace

// Splits a coordinate into two bytes: 0.5 gives 128 (from 128.5) and 127 (32767 % 255). The casts
// keep the low eight bits, so results outside 0 to 255 wrap.
void codePosition(float v, unsigned char *high, unsigned char *low)
{
    double d = v;
    int32_t h = truncToInt(d * 65535 / 255);
    int32_t l = truncToInt(d * 65535) % 255;
    *high = (unsigned char)(uint32_t)h;
    *low = (unsigned char)(uint32_t)l;
}

void stepCells(Cells *colony, double interval, unsigned char *bytes)
{
    // The bound is read anew each step: a cell born in this pass is stepped in it too.
    for (unsigned int i = 0; i < colony->bornedcells; i++) {
        Cell &c = colony->cells[i];
        c.xpos = (float)(c.xpos + c.xspeed * interval);
        c.ypos = (float)(c.ypos + c.yspeed * interval);
        c.xspeed = (float)(c.xspeed + 0.001 * (0 - c.xspeed) * interval);
        c.yspeed = (float)(c.yspeed + 0.001 * (0 - c.yspeed) * interval);
        c.divide = (float)(c.divide - interval);
        // A full colony draws no random numbers. Otherwise a division makes four draws, and their
        // order decides how the colony grows from a given seed.
        if (c.divide < 0 && colony->bornedcells < CELLS_MAX) {
            c.divide = (float)(3 * drand48());
            Cell &child = colony->cells[colony->bornedcells];
            child.xpos = c.xpos;
            child.ypos = c.ypos;
            child.xspeed = (float)(drand48() / 10 - 0.05);
            child.yspeed = (float)(drand48() / 10 - 0.05);
            child.divide = (float)(3 * drand48());
            colony->bornedcells++;
        }
        if (bytes) {
            // Each cell has one column; the rows hold x high, x low, y high and y low.
            codePosition(c.xpos, &bytes[i], &bytes[CELLS_MAX + i]);
            codePosition(c.ypos, &bytes[2 * CELLS_MAX + i], &bytes[3 * CELLS_MAX + i]);
        }
    }
}

void createCellObjects()
{
    // Global state on purpose: every later upload (the PNG textures too) relies on packed rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    glGenTextures(1, &celltexture);
    glBindTexture(GL_TEXTURE_2D, celltexture);
    // GL_CLAMP does not exist in a forward-compatible context.
    setTextureSampling(GL_NEAREST, GL_CLAMP_TO_EDGE);
    // No unpack buffer may be bound here, or the null pointer would mean offset 0 in it instead of
    // no data.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, CELLS_MAX, CELLS_TEXTURE_ROWS, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenBuffers(1, &cellbuffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, cellbuffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, CELLS_MAX * CELLS_TEXTURE_ROWS, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

void initCells()
{
    createCellObjects();
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, cellbuffer);
    cells.cells = (Cell *)calloc(CELLS_MAX, sizeof(Cell));
    cells.bornedcells = cells.cells ? 1 : 0;
    if (cells.cells)
        cells.cells[0] = Cell{0.5f, 0.5f, 0, 0, 1.0f};

    unsigned char *bytes = (unsigned char *)glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
    if (bytes) {
        bytes[0] = 127;
        bytes[CELLS_MAX] = 0;
        bytes[2 * CELLS_MAX] = 127;
        bytes[3 * CELLS_MAX] = 0;
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

void restartCells()
{
    if (!cells.cells)
        return;
    for (unsigned int i = 0; i < CELLS_MAX; i++)
        cells.cells[i] = Cell{};
    cells.cells[0] = Cell{0.5f, 0.5f, 0, 0, 1.0f};
    cells.bornedcells = 1;
    // Without this, the next interval would be measured from the old run's last time.
    prevtime = 0;
}

void updatePixelData(double time)
{
    double interval = time - prevtime;
    // Maps whatever buffer the caller bound. If mapping fails, the cells still advance but their
    // bytes are not written.
    unsigned char *bytes = (unsigned char *)glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
    if (cells.cells)
        stepCells(&cells, interval, bytes);
    if (bytes)
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    prevtime = time;
}

int updateCells(double time)
{
    glBindTexture(GL_TEXTURE_2D, celltexture);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, cellbuffer);
    updatePixelData(time);
    // With the unpack buffer bound, the null pointer is an offset into it; the buffer must be
    // unmapped by now.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, CELLS_MAX, CELLS_TEXTURE_ROWS, GL_RED, GL_UNSIGNED_BYTE, (void *)0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return (int)cells.bornedcells;
}

void deleteCells()
{
    glDeleteTextures(1, &celltexture);
    glDeleteBuffers(1, &cellbuffer);
    celltexture = 0;
    cellbuffer = 0;
    free(cells.cells);
    cells.cells = nullptr;
    cells.bornedcells = 0;
}
