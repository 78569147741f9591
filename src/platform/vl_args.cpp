/*
 * Stateless checks of one argument at a time; neither function exits or reports an error itself.
 */
#include "vl_args.h"

#include <cstdio>
#include <cstring>

bool parseSizeArg(const char *text, int *width, int *height)
{
    char end = 0;
    // The final %c catches trailing text: "640x480" converts two items and passes, "640x480p"
    // converts three and fails.
    return sscanf(text, "%dx%d%c", width, height, &end) == 2 && *width >= 16 && *height >= 16 && *width <= 8192 &&
           *height <= 8192;
}

bool standardArg(const char *arg, const char *program, const char *version, const char *usage)
{
    if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
        fputs(usage, stdout);
        return true;
    }
    if (!strcmp(arg, "--version")) {
        printf("%s %s\n", program, version);
        return true;
    }
    return false;
}
