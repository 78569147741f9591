// Files the capture tool hands to the user (frames, the contact sheet, the
// video) are written under a hidden temporary name beside the final one,
// flushed, and renamed over the final name when complete, so an interrupted
// or failed run never leaves half a file under a final name. The final name
// is never opened: rename replaces whatever entry is there (a symlink
// included) and never writes through it.
//
// Temporary names are ".vesperlume-capture-XXXXXXXX.part" plus the final
// name's extension (ffmpeg picks its muxer from it); a run killed outright
// (SIGKILL, power loss) can leave one behind, never a final name.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// A new, empty temporary file (O_CREAT|O_EXCL, mode 0666 less the umask) in
// the directory of `final`. Returns its descriptor and sets `tmp`; -1 with
// the reason in `why`.
int createTemporary(const std::string &final, std::string &tmp, std::string &why);

// Flushes (fsync) and closes `fd`, then renames `tmp` over `final`. On any
// failure the temporary is removed and `why` says what failed and why.
bool commitTemporary(int fd, const std::string &tmp, const std::string &final, std::string &why);

// The same for a temporary another program has written and closed.
bool commitTemporary(const std::string &tmp, const std::string &final, std::string &why);

// `bytes` to `final` through a temporary, as above.
bool writeFileSafely(const std::string &final, const void *bytes, size_t size, std::string &why);

// The files a run reads, by device and inode, so that no output lands on
// one of them however its name is spelled (./data/x, a symlink, a hard link).
class InputFiles {
public:
    void add(const std::string &path);
    void addDirectory(const std::string &dir);  // every entry, not recursive
    // The input that `path` is (its own entry, or what a symlink there leads
    // to), or an empty string.
    std::string clash(const std::string &path) const;

private:
    struct Id {
        dev_t dev;
        ino_t ino;
        std::string name;
    };
    std::vector<Id> ids;
};
