// Reading asset files defensively. An asset path may name a named pipe (an
// open would wait for a writer for ever), a device (endless bytes), a
// directory, a huge or poisoned file: every loader opens through here, so such
// a file is refused by name before a byte is read, and reads lines and
// numbers with the same limits.
//
// Defaults: a text line holds at most kAssetMaxLine characters; numbers must
// be read whole (a trailing line end aside), finite and within float
// range.
#pragma once
#include <cstddef>
#include <cstdio>

// Every diagnostic line for a person goes through here: standard error, one
// line, "WHO: TEXT" or, with a line number, "WHO:LINE: TEXT". WHO is the file
// a loader refuses or the program speaking ("vesperlume"); null when the text
// names what it is about itself. The fixed lines
// that other programs and tests read on standard output are not diagnostics
// of this kind and keep their own printf.
void warning(const char *who, unsigned long line, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

constexpr size_t kAssetMaxLine = 4096;

// Size limits per kind of asset, far above the demo's own files and low enough
// that no file can make the demo hold more than about twice its usual memory.
constexpr long long kMaxMeshBytes = 32LL << 20;
constexpr long long kMaxMoleculeBytes = 64LL << 20;
constexpr long long kMaxTableBytes = 8LL << 20;
constexpr long long kMaxImageBytes = 32LL << 20;
constexpr long long kMaxShaderBytes = 1LL << 20;
// Images are checked by the size they declare before a pixel is decoded: a
// small file can declare a picture of gigabytes. The demo's largest is
// 1024x1024; these allow four times its pixels and four times its side.
constexpr unsigned long long kMaxImagePixels = 1ULL << 22;
constexpr unsigned int kMaxImageSide = 4096;

// Opens path read-only without blocking and checks that it is a regular file
// of at most maxBytes (maxBytes < 0: no limit). Returns the descriptor, or -1
// with a reason a person can act on in why ("is a named pipe, not a regular
// file", "cannot open: No such file or directory", ...). size gets the file's
// size when not null.
int openRegularFile(const char *path, long long maxBytes, char *why, size_t whySize, long long *size = nullptr);

// The same as a stream ("rb"); on refusal prints "PATH: REASON" on standard
// error and returns null.
FILE *openAsset(const char *path, long long maxBytes);

// Skips a UTF-8 byte-order mark at the start of a text stream (some Windows
// editors write one); the stream is left at its start when there is none.
void skipByteOrderMark(FILE *f);
// The length of the mark at the start of [text, text + n): 3 or 0.
size_t byteOrderMarkLength(const char *text, size_t n);

// Reads one piece of a line as fgets does: up to size - 1 bytes, stopping
// after a newline; the piece is NUL-terminated. Returns the number of bytes
// taken from the stream (zero bytes in the text count), 0 at the end of the
// file.
size_t readPiece(FILE *f, char *buf, size_t size);

// Tracks the length of the line a run of pieces belongs to, so that loaders
// that read fixed-size pieces still refuse over-long lines, and says when a
// piece is only part of its line: such loaders read each piece of a longer
// line as a line of its own, and a refusal or a value that comes from one
// should say so.
struct LineCounter {
    unsigned long line = 0;   // 1-based number of the current line
    size_t length = 0;        // characters of the current line so far
    bool atStart = true;      // the last piece ended its line
    unsigned long piece = 0;  // 0 for the first piece of a line
    bool partial = false;     // the last piece is one of several of its line
    // Accounts for one piece of n bytes read into a buffer of capacity bytes
    // (0: unknown, a full piece is then not told from a whole line); false
    // when the line is now longer than kAssetMaxLine characters (its newline
    // not counted).
    bool add(const char *piece, size_t n, size_t capacity = 0);
    // " (a piece of a line longer than N characters)" after a partial piece,
    // N being the most a whole line may hold; "" otherwise.
    const char *pieceNote() const { return partial ? note_ : ""; }
    // Marks the last piece, when it is a later piece of its line, as read as
    // a line of its own (by readers whose pieces are lines); the first such
    // piece of a file is kept for sayPieces.
    void markPiece();
    // After a file is accepted: one line on standard error naming the first
    // marked piece, so a person learns why a value they did not write is
    // there (the reading stays). Nothing when no piece was marked.
    void sayPieces(const char *file) const;

private:
    char note_[80] = "";
    size_t whole_ = 0;               // capacity - 2
    size_t start_ = 0;               // characters of the line before the last piece
    size_t last_ = 0;                // bytes of the last piece
    unsigned long marked_line_ = 0;  // 0: no piece marked
    size_t marked_at_ = 0;           // its first character, 1-based
};

enum class NumberError { None, NotANumber, Partial, NotFinite, OutOfRange };

// Parses [b, e) whole as a decimal (or hexadecimal) number that fits a float.
// A trailing carriage return or newline is allowed. The value is stored only on success.
NumberError parseNumber(const char *b, const char *e, float *out);
// The token as a C string; see above.
NumberError parseNumber(const char *token, float *out);

// "FILE:LINE: "TOKEN" is not a number" and the like: one line on standard
// error naming the file, the line and the reason.
// note follows the reason (LineCounter::pieceNote, say).
void reportNumber(const char *file, unsigned long line, const char *b, const char *e, NumberError error,
                  const char *note = "");
