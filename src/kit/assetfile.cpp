/*
 * Opens asset files under type and size limits and turns their text into lines and checked
 * numbers. openAsset wraps the descriptor from openRegularFile in a stream; a loader then takes
 * pieces with readPiece, hands each to LineCounter::add and passes its tokens to parseNumber. The
 * counter must see the pieces in stream order, because it derives line numbers and offsets from
 * the piece before. Refusals end in warning, directly or through reportNumber.
 */
#include "assetfile.h"

#include <cerrno>
#include <cstdarg>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openRegularFile(const char *path, long long maxBytes, char *why, size_t whySize, long long *size)
{
    // Non-blocking: opening a named pipe with no writer returns at once
    // instead of waiting; the type check below then refuses it.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        snprintf(why, whySize, "cannot open: %s", strerror(errno));
        return -1;
    }
    struct stat st;
    const char *kind = nullptr;
    // Examines the open descriptor, not the path, so the file checked is the one later read even
    // if the path is replaced meanwhile.
    if (fstat(fd, &st) != 0) {
        snprintf(why, whySize, "cannot examine: %s", strerror(errno));
        close(fd);
        return -1;
    }
    if (S_ISDIR(st.st_mode))
        kind = "is a directory, not a file";
    else if (S_ISFIFO(st.st_mode))
        kind = "is a named pipe, not a regular file";
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        kind = "is a device, not a regular file";
    else if (S_ISSOCK(st.st_mode))
        kind = "is a socket, not a regular file";
    else if (!S_ISREG(st.st_mode))
        kind = "is not a regular file";
    if (kind) {
        snprintf(why, whySize, "%s", kind);
        close(fd);
        return -1;
    }
    if (maxBytes >= 0 && (long long)st.st_size > maxBytes) {
        snprintf(why, whySize, "is %lld bytes, more than the %lld this kind of file may have", (long long)st.st_size,
                 maxBytes);
        close(fd);
        return -1;
    }
    // Regular files never block; reads go back to the ordinary mode anyway.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size)
        *size = (long long)st.st_size;
    return fd;
}

void warning(const char *who, unsigned long line, const char *fmt, ...)
{
    if (who && line)
        fprintf(stderr, "%s:%lu: ", who, line);
    else if (who)
        fprintf(stderr, "%s: ", who);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
}

FILE *openAsset(const char *path, long long maxBytes)
{
    char why[160];
    int fd = openRegularFile(path, maxBytes, why, sizeof why);
    if (fd < 0) {
        warning(path, 0, "%s", why);
        return nullptr;
    }
    FILE *f = fdopen(fd, "rb");
    // On success the stream owns the descriptor and fclose closes it; only a failed fdopen leaves
    // it to be closed here.
    if (!f) {
        warning(path, 0, "cannot open: %s", strerror(errno));
        close(fd);
    }
    return f;
}

size_t readPiece(FILE *f, char *buf, size_t size)
{
    size_t n = 0;
    // Leaves room for the terminator: a size of 100 takes at most 99 bytes. size must be at least
    // 1.
    while (n + 1 < size) {
        int c = getc_unlocked(f);
        if (c == EOF)
            break;
        buf[n++] = (char)c;
        if (c == '\n')
            break;
    }
    buf[n] = '\0';
    return n;
}

void skipByteOrderMark(FILE *f)
{
    const long at = ftell(f);
    // One byte can be pushed back even on a pipe, so only a mismatch after the first byte needs
    // the seek below.
    int c = getc(f);
    if (c != 0xEF) {
        if (c != EOF)
            ungetc(c, f);
        return;
    }
    if (getc(f) == 0xBB && getc(f) == 0xBF)
        return;
    // Not a mark: back to where the text starts (a stream that cannot seek
    // loses these bytes, which no text file of ours begins with anyway).
    if (at >= 0)
        fseek(f, at, SEEK_SET);
}

size_t byteOrderMarkLength(const char *text, size_t n)
{
    // The casts matter where char is signed: 0xEF would compare as a negative number and never
    // match.
    return n >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB && (unsigned char)text[2] == 0xBF
               ? 3
               : 0;
}

bool LineCounter::add(const char *p, size_t n, size_t capacity)
{
    // atStart still describes the previous piece here; it is overwritten below for this one.
    if (atStart) {
        line++;
        length = 0;
        piece = 0;
    } else {
        piece++;
    }
    atStart = n > 0 && p[n - 1] == '\n';
    length += atStart ? n - 1 : n;
    // Must run before last_ is replaced. A line of 250 characters read with capacity 100 comes as
    // 99, 99 and 53 bytes, so start_ becomes 0, 99 and 198.
    start_ = piece == 0 ? 0 : start_ + last_;
    last_ = n;
    // A full buffer without a newline is the only sign that a first piece has more to follow.
    const bool full = capacity > 1 && !atStart && n == capacity - 1;
    partial = piece > 0 || full;
    if (partial && capacity > 2 && whole_ != capacity - 2) {
        whole_ = capacity - 2;
        snprintf(note_, sizeof note_, " (a piece of a line longer than %zu characters)", whole_);
    }
    return length <= kAssetMaxLine;
}

void LineCounter::markPiece()
{
    // In the 250-character example the second piece is marked at character 100.
    if (marked_line_ == 0 && piece > 0) {
        marked_line_ = line;
        marked_at_ = start_ + 1;
    }
}

void LineCounter::sayPieces(const char *file) const
{
    if (marked_line_ > 0)
        warning(file, marked_line_,
                "note: this line is longer than %zu characters; from character %zu on it is read as a line of its own",
                whole_, marked_at_);
}

NumberError parseNumber(const char *b, const char *e, float *out)
{
    while (e > b && (e[-1] == '\r' || e[-1] == '\n'))
        e--;
    // strtod needs a terminated string; tokens are short, lines at most a few KB.
    char small[128];
    std::string large;
    const size_t n = (size_t)(e - b);
    if (n == 0)
        return NumberError::NotANumber;
    char *buf = small;
    // 127 characters still fit in small with the terminator; 128 go to the string.
    if (n >= sizeof small) {
        large.assign(b, n);
        buf = large.data();
    } else {
        memcpy(small, b, n);
        small[n] = '\0';
    }
    char *stop;
    double d = strtod(buf, &stop);
    if (stop == buf)
        return NumberError::NotANumber;
    // Text left over, as in "12abc", or a zero byte inside the range stops strtod early and ends
    // here.
    if (stop != buf + n)
        return NumberError::Partial;
    if (!std::isfinite(d))
        return NumberError::NotFinite;
    // 1e39 is finite as a double but too large for a float, so it must be caught before the
    // conversion.
    if (std::fabs(d) > FLT_MAX)
        return NumberError::OutOfRange;
    *out = (float)d;
    return NumberError::None;
}

NumberError parseNumber(const char *token, float *out)
{
    return parseNumber(token, token + strlen(token), out);
}

void reportNumber(const char *file, unsigned long line, const char *b, const char *e, NumberError error,
                  const char *note)
{
    while (e > b && (e[-1] == '\r' || e[-1] == '\n'))
        e--;
    // The token is printed by length, so it needs no terminator, and is cut at 40 characters.
    int len = (int)(e - b > 40 ? 40 : e - b);
    const char *more = e - b > 40 ? "..." : "";
    const char *reason = "is not a number";
    switch (error) {
    case NumberError::Partial:
        reason = memchr(b, ',', (size_t)(e - b)) ? "is not a number (write decimals with a point, not a comma)"
                                                 : "is not a number as a whole";
        break;
    case NumberError::NotFinite:
        reason = "is not a finite number";
        break;
    case NumberError::OutOfRange:
        reason = "is beyond the range of a float";
        break;
    default:
        break;
    }
    warning(file, line, "\"%.*s%s\" %s%s", len, b, more, reason, note);
}
