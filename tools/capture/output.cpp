/*
 * Writes finished files so that a final name gets its content in a single rename, and records the
 * files a run reads so that a caller can check an output path against them. A write starts in
 * createTemporary, which makes the temporary beside the target because rename cannot cross file
 * systems. Its descriptor then passes to commitTemporary, which takes ownership and closes it on
 * success and failure alike. InputFiles stands apart from this path: clash answers only from what
 * add and addDirectory gathered before it is asked. Failures come back as a return value plus a
 * text in `why`.
 */
#include "output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string directoryOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ".png" of "dir/t0001.000.png"; nothing for "dir/video" or "dir/.hidden".
std::string extensionOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // A dot at or before the start of the last component is no extension: in "a.b/video" the last
    // dot is at 1 and base is 4, so the result is empty.
    if (dot == std::string::npos || dot <= base)
        return "";
    return path.substr(dot);
}

// Reads errno, so it has to be called before any close or unlink that could overwrite the error
// being reported.
std::string reason(const char *what, const std::string &path)
{
    return std::string(what) + " " + path + ": " + strerror(errno);
}

}  // namespace

int createTemporary(const std::string &final, std::string &tmp, std::string &why)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string dir = directoryOf(final), ext = extensionOf(final);
    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned char r[8];
        if (getrandom(r, sizeof r, 0) != (ssize_t)sizeof r) {
            // Rare (an old kernel): the pid and the attempt still make the name unique enough.
            for (size_t i = 0; i < sizeof r; i++)
                r[i] = (unsigned char)((getpid() >> (i * 4)) + attempt * 7 + i);
        }
        std::string name = dir + "/.vesperlume-capture-";
        // The array's size counts the closing NUL, so the modulus is 36: a byte of 37 gives index
        // 1, 'b'.
        for (unsigned char c : r)
            name += digits[c % (sizeof digits - 1)];
        name += ".part" + ext;
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            tmp = name;
            return fd;
        }
        // Only a name collision is worth another attempt; any other error, such as a missing
        // directory, would come back for the next name too.
        if (errno != EEXIST) {
            why = reason("cannot write", final);
            return -1;
        }
    }
    why = "cannot write " + final + ": every temporary name tried in " + dir + " exists";
    return -1;
}

// The fsync comes before the rename so that the final name does not point at data still unwritten.
// The close runs even after a failed fsync, which keeps the descriptor from leaking, and `ok` lets
// the first error keep its place in `why`.
bool commitTemporary(int fd, const std::string &tmp, const std::string &final, std::string &why)
{
    bool ok = true;
    if (fsync(fd) != 0) {
        why = reason("cannot write", final);
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        why = reason("cannot write", final);
        ok = false;
    }
    if (ok && rename(tmp.c_str(), final.c_str()) != 0) {
        why = reason("cannot write", final);
        ok = false;
    }
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

bool commitTemporary(const std::string &tmp, const std::string &final, std::string &why)
{
    // The other program's descriptor is gone, so the file is opened again just to have something
    // to fsync; reading rights are enough for that.
    int fd = open(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = reason("cannot write", final);
        unlink(tmp.c_str());
        return false;
    }
    return commitTemporary(fd, tmp, final, why);
}

// With size 0 the loop is skipped and an empty file is committed.
bool writeFileSafely(const std::string &final, const void *bytes, size_t size, std::string &why)
{
    std::string tmp;
    int fd = createTemporary(final, tmp, why);
    if (fd < 0)
        return false;
    const char *p = static_cast<const char *>(bytes);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied for the message to name.
            if (n == 0)
                errno = ENOSPC;
            why = reason("cannot write", final);
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        p += n;
        size -= (size_t)n;
    }
    return commitTemporary(fd, tmp, final, why);
}

// A path that does not exist adds nothing. A symlink to an existing file adds two ids under the
// same name, the file's and the link's own.
void InputFiles::add(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        ids.push_back({st.st_dev, st.st_ino, path});
    // A symlink among the inputs is itself an entry a rename could replace.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ids.push_back({st.st_dev, st.st_ino, path});
}

void InputFiles::addDirectory(const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            add(dir + "/" + e->d_name);
    closedir(d);
}

// Both views of the path are compared: lstat finds a name that is itself an input, stat finds a
// link leading to one. A path where nothing exists yet matches neither and gives an empty string.
std::string InputFiles::clash(const std::string &path) const
{
    struct stat entry, target;
    bool hasEntry = lstat(path.c_str(), &entry) == 0;
    bool hasTarget = stat(path.c_str(), &target) == 0;
    for (const Id &id : ids)
        if ((hasEntry && entry.st_dev == id.dev && entry.st_ino == id.ino) ||
            (hasTarget && target.st_dev == id.dev && target.st_ino == id.ino))
            return id.name;
    return "";
}
