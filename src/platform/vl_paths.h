// Where the demo finds its files. Every asset path in the program is fixed and
// relative ("data/...", "shaders/..."), so the process works from the
// directory that holds data/ and shaders/: the working directory when it
// has them, else the executable's own directory (the build tree), the
// installed tree beside it (libexec/vesperlume -> share/vesperlume), or
// the share directory of the install prefix the program was built for.
#pragma once

#include <string>
#include <vector>

// The places looked at, in order, for an executable at exe_path.
std::vector<std::string> DataDirCandidates(const std::string &exe_path);
// Changes to the first candidate holding both data/ and shaders/; 0 then.
// -1 after one line on standard error, "PROGRAM: ..." naming where it looked.
int ChangeToDataDir(const char *program);
