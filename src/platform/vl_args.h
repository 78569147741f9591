// Command-line pieces the demo and its tools share, so they read sizes and
// answer --help and --version the same way.
#pragma once

// "WxH" with each side 16 to 8192 pixels; false (sides untouched or partly
// written) otherwise.
bool parseSizeArg(const char *text, int *width, int *height);

// --help or -h prints `usage`, --version prints "PROGRAM VERSION", both on
// stdout: true when `arg` was one of them, and the caller then exits with 0.
bool standardArg(const char *arg, const char *program, const char *version, const char *usage);
