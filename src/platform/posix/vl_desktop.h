// The desktop program as main runs it, on one of the hosts it is given.
#pragma once
#include "vl_host.h"

// Parses argc/argv (--version prints version), chooses the host (the one
// --platform names, else the first of hosts whose display variable is set,
// else the last), asks the launcher, starts, runs the frame loop and tears
// down. Returns the exit status: 0, 1 on a failure, 2 on a bad argument,
// 128 + the signal that ended it.
int vlDesktopMain(int argc, char **argv, const char *version, const VlHost *const *hosts, int count);
