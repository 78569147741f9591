/*
 * Puts finished bytes under an output name so that an ordinary file is replaced whole or not at
 * all. The name is first classed as one to replace, to write through (a device, pipe or
 * descriptor) or to refuse. Replacement goes through a temporary in the same directory, which is
 * synced, closed and renamed; a temporary meant for a write-through name is copied into it
 * instead. A fixed table remembers temporaries for cleanup, and InputFiles finds outputs that
 * would land on an input.
 */
#include "output.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// "a.png" gives ".", "/a.png" gives "/" and "out/a.png" gives "out".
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
    // A dot before base belongs to a directory: in "a.b/video" the dot is at 1 and base is 4. A
    // dot at base marks a hidden file.
    if (dot == std::string::npos || dot <= base)
        return "";
    return path.substr(dot);
}

// Reads errno, so it must run before a close or unlink that could change it.
std::string reason(const char *what, const std::string &path)
{
    return std::string(what) + " " + path + ": " + strerror(errno);
}

}  // namespace

// On success the caller owns the open descriptor and the file named in tmp; on failure tmp is left
// alone. An empty extension means the one of the final name, so the temporary for "t.png" ends in
// ".part.png".
int createTemporary(const std::string &final, std::string &tmp, std::string &why, const std::string &extension)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string dir = temporaryDirectoryFor(final), ext = extension.empty() ? extensionOf(final) : extension;
    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned char r[8];
        if (getrandom(r, sizeof r, 0) != (ssize_t)sizeof r) {
            // Rare (an old kernel): the pid and the attempt still make the name unique enough.
            for (size_t i = 0; i < sizeof r; i++)
                r[i] = (unsigned char)((getpid() >> (i * 4)) + attempt * 7 + i);
        }
        std::string name = dir + "/.vesperlume-capture-";
        // The modulus is 36, the terminating zero left out: byte 200 gives index 20, the letter u.
        for (unsigned char c : r)
            name += digits[c % (sizeof digits - 1)];
        name += ".part" + ext;
        // O_EXCL fails on a name that exists, even a symlink, so another file is never opened
        // here. Mode 0666 less the umask gives the renamed file ordinary permissions.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            tmp = name;
            return fd;
        }
        // Only a taken name is worth another try; a missing directory or a lack of permission
        // would fail the same way each time.
        if (errno != EEXIST) {
            why = reason("cannot write", final);
            return -1;
        }
    }
    why = "cannot write " + final + ": every temporary name tried in " + dir + " exists";
    return -1;
}

namespace {

// Opens a name written through: no O_CREAT (it exists), no truncation of a
// device; a pipe nobody reads is refused rather than waited on.
int openThrough(const std::string &final, std::string &why)
{
    // One of this process's own descriptors (/dev/stdout): written through
    // it, so what the tool prints there afterwards follows instead of
    // landing over the file's start.
    char link[4096];
    ssize_t n = readlink(final.c_str(), link, sizeof link - 1);
    if (n > 0) {
        link[n] = 0;
        int own = -1;
        char rest = 0;
        // The trailing %c detects leftovers: "/proc/self/fd/1" converts one item, while
        // "/proc/self/fd/1x" converts two and is not taken.
        if (sscanf(link, "/proc/self/fd/%d%c", &own, &rest) == 1 && own >= 0) {
            // Text still in stdio buffers goes out first, or it would land after the bytes written
            // straight to the descriptor.
            fflush(nullptr);
            // A duplicate shares the file offset, yet the caller can close it without closing the
            // original.
            int fd = fcntl(own, F_DUPFD_CLOEXEC, 3);
            if (fd < 0)
                why = reason("cannot write", final);
            return fd;
        }
    }
    struct stat st;
    const bool regular = stat(final.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    int fd = open(final.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (regular ? O_TRUNC : 0));
    if (fd < 0) {
        why = errno == ENXIO ? "cannot write " + final + ": nothing reads from it" : reason("cannot write", final);
        return -1;
    }
    // Non-blocking mode was only for the open. Left on, a full pipe would give EAGAIN, which
    // writeAll takes as a failure.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Goes on after short writes: if 4 of 10 bytes are taken, the loop offers the other 6. On false,
// errno holds the cause for the caller.
bool writeAll(int fd, const char *p, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied for the message.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        size -= (size_t)n;
    }
    return true;
}

bool writeThrough(const std::string &final, const void *bytes, size_t size, std::string &why)
{
    int fd = openThrough(final, why);
    if (fd < 0)
        return false;
    if (!writeAll(fd, static_cast<const char *>(bytes), size)) {
        why = reason("cannot write", final);
        close(fd);
        return false;
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (close(fd) != 0) {
        why = reason("cannot write", final);
        return false;
    }
    return true;
}

// A temporary's bytes into a name written through; the temporary removed.
bool copyThrough(const std::string &tmp, const std::string &final, std::string &why)
{
    int in = open(tmp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // The output is opened only once the temporary is readable, so a failure there leaves the
    // destination untouched.
    int out = in < 0 ? -1 : openThrough(final, why);
    bool ok = in >= 0 && out >= 0;
    if (in < 0)
        why = reason("cannot write", final);
    char buffer[1 << 16];
    while (ok) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            break;
        if (n < 0 || !writeAll(out, buffer, (size_t)n)) {
            why = reason("cannot write", final);
            ok = false;
        }
    }
    // The close happens even after a failed copy; testing ok last keeps the first error's message.
    if (out >= 0 && close(out) != 0 && ok) {
        why = reason("cannot write", final);
        ok = false;
    }
    if (in >= 0)
        close(in);
    unlink(tmp.c_str());
    return ok;
}

constexpr int kMaxTemporaries = 520;  // two a part of --jobs 256, and the export's own
char temporaries[kMaxTemporaries][4096];
// A set flag means that the slot holds a whole, terminated path. The fixed storage lets cleanup
// run without allocating memory.
volatile sig_atomic_t temporary_used[kMaxTemporaries];

}  // namespace

OutputKind outputKind(const std::string &final, std::string &why)
{
    struct stat entry, target;
    if (lstat(final.c_str(), &entry) != 0)
        return OutputKind::kReplace;  // a new name (a missing directory shows when it is written)
    const bool has_target = stat(final.c_str(), &target) == 0;
    if (S_ISLNK(entry.st_mode)) {
        // /dev/stdout and /dev/fd/N lead into /proc: the descriptor is meant.
        char link[4096];
        ssize_t n = readlink(final.c_str(), link, sizeof link - 1);
        const bool into_proc = n >= 6 && !strncmp(link, "/proc/", 6);
        // A dangling link, or a link to a regular file outside /proc, is itself replaced by the
        // rename; the file it points to keeps its contents.
        if (!has_target || (S_ISREG(target.st_mode) && !into_proc))
            return OutputKind::kReplace;
        // From here a link is judged by what it leads to, so a link to a character device is
        // written through.
        entry = target;
        if (S_ISREG(target.st_mode))
            return OutputKind::kWriteThrough;
    }
    if (S_ISREG(entry.st_mode))
        return OutputKind::kReplace;
    if (S_ISCHR(entry.st_mode) || S_ISFIFO(entry.st_mode))
        return OutputKind::kWriteThrough;
    why = final + (S_ISDIR(entry.st_mode)   ? " is a directory"
                   : S_ISBLK(entry.st_mode) ? " is a block device: refused to write over it"
                                            : " is not a file that can be written: refused");
    return OutputKind::kRefuse;
}

std::string temporaryDirectoryFor(const std::string &final)
{
    std::string ignored;
    if (outputKind(final, ignored) != OutputKind::kWriteThrough)
        return directoryOf(final);
    // A write-through name may sit in a place like /dev, so its temporary goes elsewhere; a
    // relative TMPDIR is ignored.
    const char *tmp = getenv("TMPDIR");
    return tmp && *tmp == '/' ? tmp : "/tmp";
}

// A path of 4096 bytes or more, or a full table, leaves the temporary unregistered without a
// report.
void registerTemporary(const std::string &path)
{
    for (int i = 0; i < kMaxTemporaries; i++)
        if (!temporary_used[i] && path.size() < sizeof temporaries[i]) {
            memcpy(temporaries[i], path.c_str(), path.size() + 1);
            temporary_used[i] = 1;
            return;
        }
}

void forgetTemporary(const std::string &path)
{
    for (int i = 0; i < kMaxTemporaries; i++)
        if (temporary_used[i] && path == temporaries[i])
            temporary_used[i] = 0;
}

void removeRegisteredTemporaries()
{
    for (int i = 0; i < kMaxTemporaries; i++)
        if (temporary_used[i]) {
            // Paths are kept as given, so a relative one is found only if the working directory
            // has not changed.
            unlink(temporaries[i]);
            temporary_used[i] = 0;
        }
}

// Takes over the descriptor and the temporary: fd is closed on every path, and tmp is unlinked on
// failure.
bool commitTemporary(int fd, const std::string &tmp, const std::string &final, std::string &why)
{
    bool ok = true;
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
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
    std::string refused;
    const OutputKind kind = outputKind(final, refused);
    if (kind == OutputKind::kRefuse) {
        why = refused;
        unlink(tmp.c_str());
        return false;
    }
    if (kind == OutputKind::kWriteThrough)
        return copyThrough(tmp, final, why);
    // Opened only so that the data can be synced, which Linux allows on a read-only descriptor.
    int fd = open(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = reason("cannot write", final);
        unlink(tmp.c_str());
        return false;
    }
    return commitTemporary(fd, tmp, final, why);
}

bool writeFileSafely(const std::string &final, const void *bytes, size_t size, std::string &why)
{
    switch (outputKind(final, why)) {
    case OutputKind::kRefuse:
        return false;
    case OutputKind::kWriteThrough:
        return writeThrough(final, bytes, size, why);
    case OutputKind::kReplace:
        break;
    }
    std::string tmp;
    int fd = createTemporary(final, tmp, why);
    if (fd < 0)
        return false;
    if (!writeAll(fd, static_cast<const char *>(bytes), size)) {
        why = reason("cannot write", final);
        close(fd);
        unlink(tmp.c_str());
        return false;
    }
    return commitTemporary(fd, tmp, final, why);
}

// Files are known by device and inode, so another spelling of the path or a hard link still
// matches. A path that does not exist adds nothing.
void InputFiles::add(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        ids.push_back({st.st_dev, st.st_ino, path});
    // A symlink among the inputs is itself an entry a rename could replace.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ids.push_back({st.st_dev, st.st_ino, path});
}

// Goes one level deep: a subdirectory is recorded as an entry, its contents are not. A directory
// that cannot be opened adds nothing.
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

// Returns the name of the first input that the output would hit, or an empty string. Both the
// entry and its target are compared, so an output link that points at an input counts, while a
// path that does not exist yet matches none.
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
