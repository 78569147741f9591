// Finding data/ and shaders/ wherever the program was started from.
#include "vl_paths.h"

#include "assetfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#ifndef VL_INSTALLED_DATA
#define VL_INSTALLED_DATA ""
#endif

// Follows symbolic links, so a linked data/ counts; a path that can't be examined counts as
// absent.
static bool isDirectory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "." stays at index 0: ChangeToDataDir words its message on that basis.
std::vector<std::string> DataDirCandidates(const std::string &exe_path)
{
    std::vector<std::string> dirs = {"."};
    auto add = [&dirs](const std::string &d) {
        if (d.empty())
            return;
        for (const std::string &known : dirs)
            if (known == d)
                return;
        dirs.push_back(d);
    };
    std::string::size_type slash = exe_path.rfind('/');
    if (slash != std::string::npos) {
        std::string exe_dir = slash == 0 ? "/" : exe_path.substr(0, slash);
        add(exe_dir);
        // An installed executable sits in PREFIX/libexec/vesperlume.
        std::string::size_type up = exe_dir.rfind('/');
        // Goes up two levels: /usr/libexec/vesperlume cuts at 12, then at 4, leaving /usr and
        // giving /usr/share/vesperlume. The guard keeps up - 1 from wrapping when the first slash
        // is at 0.
        up = up == std::string::npos || up == 0 ? std::string::npos : exe_dir.rfind('/', up - 1);
        if (up != std::string::npos)
            add(exe_dir.substr(0, up) + "/share/vesperlume");
    }
    add(VL_INSTALLED_DATA);
    return dirs;
}

int ChangeToDataDir(const char *program)
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink adds no terminator, so the length comes from n; on failure the empty path yields no
    // executable-based candidates.
    std::string exe_path = n > 0 ? std::string(exe, (size_t)n) : std::string();
    std::vector<std::string> dirs = DataDirCandidates(exe_path);
    for (const std::string &d : dirs)
        if (isDirectory(d + "/data") && isDirectory(d + "/shaders"))
            return d == "." || chdir(d.c_str()) == 0 ? 0 : -1;

    char cwd[PATH_MAX];
    std::string looked = getcwd(cwd, sizeof cwd) ? cwd : ".";
    // Starts at 1 because the working directory already stands for "."; with two more entries it
    // reads "/a, /b and /c".
    for (size_t i = 1; i < dirs.size(); i++)
        looked += (i + 1 == dirs.size() ? " and " : ", ") + dirs[i];
    warning(program, 0, "no data/ and shaders/ directories in %s", looked.c_str());
    return -1;
}
