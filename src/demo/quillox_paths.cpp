// The phage block's speeds and its fractal core.
#include "quillox.h"
#include "quillox_phage.h"

#include <cstdlib>

void randomSpeed()
{
    for (int i = 0; i < kBlockEdge; i++)
        for (int j = 0; j < kBlockEdge; j++)
            for (int k = 0; k < kBlockEdge; k++)
                for (int c = 0; c < 3; c++)
                    phagecube[i][j][k][c] = (float)(drand48() - 0.5);
}

void generateFractal(int x, int y, int z, int dim)
{
    // Sizes below one cell would recurse forever; cells outside the block are not ours.
    if (dim < 1)
        return;
    if (dim == 1) {
        if (x < 0 || x >= kBlockEdge || y < 0 || y >= kBlockEdge || z < 0 || z >= kBlockEdge)
            return;
        phagecube[x][y][z][0] = 0;
        phagecube[x][y][z][1] = 0;
        phagecube[x][y][z][2] = 0;
        return;
    }
    int d = dim / 3;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++)
                if ((i == 1) + (j == 1) + (k == 1) >= 2)
                    generateFractal(x + i * d, y + j * d, z + k * d, d);
}
