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

int badArgument(const char *program, const char *what, const char *arg)
{
    fprintf(stderr, "%s: %s%s (see --help)\n", program, what, arg);
    return 2;
}

int nextOption(int argc, char **argv, const option *table, const char *program, const char *version, const char *usage,
               int *status)
{
    // 0 rather than 1 on a scan's first call: glibc then forgets any earlier
    // scan entirely (its place inside a group of short options included).
    static bool scanning;
    if (!scanning)
        optind = 0;
    scanning = true;
    // Our own messages, one line each, instead of getopt's.
    opterr = 0;
    const int c = getopt_long(argc, argv, ":h", table, nullptr);
    if (c > 0 && c != VL_OPT_HELP && c != VL_OPT_VERSION && c != ':' && c != '?')
        return c;
    scanning = false;
    // A long option's error leaves optind just past its word.
    const char *word = optind > 0 ? argv[optind - 1] : "";
    switch (c) {
    case -1:
        if (optind < argc) {
            *status = badArgument(program, "unknown argument: ", argv[optind]);
            return 0;
        }
        return -1;
    case VL_OPT_HELP:
        fputs(usage, stdout);
        *status = 0;
        return 0;
    case VL_OPT_VERSION:
        printf("%s %s\n", program, version);
        *status = 0;
        return 0;
    case ':':
        *status = badArgument(program, "missing value after ", word);
        return 0;
    default:
        // optopt: 0 for a name not in the table (or the start of several), a
        // long option's val for a value it does not take ("--help=x"
        // included), the letter of an unknown short option.
        if (optopt == 0) {
            *status = badArgument(program, "unknown or ambiguous argument: ", word);
        } else if (optopt >= VL_OPT_VERSION || optopt == VL_OPT_HELP) {
            *status = badArgument(program, "no value wanted: ", word);
        } else {
            const char letter[3] = {'-', char(optopt), 0};
            *status = badArgument(program, "unknown argument: ", letter);
        }
        return 0;
    }
}
