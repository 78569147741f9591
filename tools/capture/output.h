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
//
// A name that is a character device or a pipe (/dev/null, /dev/stdout, a
// FIFO) is what the user means to write to: it is written through, never
// replaced; a directory, a block device or a socket there is refused.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// A new, empty temporary file (O_CREAT|O_EXCL, mode 0666 less the umask) in
// the directory of `final` (see temporaryDirectoryFor), ending in `ext`
// when given, else in the final name's extension. Returns its descriptor
// and sets `tmp`; -1 with the reason in `why`.
int createTemporary(const std::string &final, std::string &tmp, std::string &why, const std::string &ext = "");

// Flushes (fsync) and closes `fd`, then renames `tmp` over `final`. On any
// failure the temporary is removed and `why` says what failed and why.
bool commitTemporary(int fd, const std::string &tmp, const std::string &final, std::string &why);

// What becomes of a final name: replaced by a rename, written through (a
// character device, a pipe, or a link to one or into /proc), or refused
// with the reason in `why`.
enum class OutputKind { kReplace, kWriteThrough, kRefuse };
OutputKind outputKind(const std::string &final, std::string &why);

// The same for a temporary another program has written and closed; a final
// name to be written through gets the temporary's bytes and the temporary
// is removed.
bool commitTemporary(const std::string &tmp, const std::string &final, std::string &why);

// The directory a temporary for `final` goes in: beside it, or $TMPDIR
// (else /tmp) for a name written through.
std::string temporaryDirectoryFor(const std::string &final);

// Temporary files a stop signal or a lost display must remove: registered
// while they exist. removeRegisteredTemporaries may be called from a signal
// handler.
void registerTemporary(const std::string &path);
void forgetTemporary(const std::string &path);
void removeRegisteredTemporaries();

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
