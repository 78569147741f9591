// The desktop program as main runs it, on X11 or on the Wayland host given.
#pragma once
#include "vl_host.h"

// Parses argc/argv (--version prints version), chooses the host (wayland, or
// null when the program carries no Wayland host), asks the launcher, starts,
// runs the frame loop and tears down. Returns the exit status: 0, 1 on a
// failure, 2 on a bad argument, 128 + the signal that ended it.
int vlDesktopMain(int argc, char **argv, const char *version, const VlHost *wayland);
