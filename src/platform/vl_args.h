// Command-line pieces the demo and its tools share, so they read sizes and
// answer --help and --version the same way.
#pragma once

#include <getopt.h>

// "WxH" with each side 16 to 8192 pixels; false (sides untouched or partly
// written) otherwise.
bool parseSizeArg(const char *text, int *width, int *height);

// --help or -h prints `usage`, --version prints "PROGRAM VERSION", both on
// stdout: true when `arg` was one of them, and the caller then exits with 0.
bool standardArg(const char *arg, const char *program, const char *version, const char *usage);

// The rows every option table given to nextOption ends with.
enum { VL_OPT_HELP = 'h', VL_OPT_VERSION = 0x100, VL_OPT_FIRST = 0x101 };
#define VL_STANDARD_OPTIONS                                                                         \
    {"help", no_argument, nullptr, VL_OPT_HELP}, {"version", no_argument, nullptr, VL_OPT_VERSION}, \
    {                                                                                               \
        nullptr, 0, nullptr, 0                                                                      \
    }

// Options the GNU way (getopt_long): "--name value" and "--name=value" alike,
// a unique abbreviation of a name, -h for --help, "--" ending the options.
// The table's own options take vals from VL_OPT_FIRST up. Returns the next
// option's val (its value in optarg), -1 after the last, or 0 when the
// program is to end with *status: 0 after --help or --version (printed as
// standardArg prints them), 2 after a bad argument (an unknown or ambiguous
// name, a value missing or not wanted, a word that is no option), reported
// on one line on stderr as badArgument does. The first call starts at argv[1].
int nextOption(int argc, char **argv, const option *table, const char *program, const char *version, const char *usage,
               int *status);

// "PROGRAM: WHATARG (see --help)" on stderr; returns 2, the status to end with.
int badArgument(const char *program, const char *what, const char *arg);
