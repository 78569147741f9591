// The block-reading OBJ parser against a plain reading of the same files:
// fgets into a 200-byte buffer, strtok on spaces and newlines, strtod and
// strtol, the same refusals, its own assembly. Both must give the same arrays
// bit for bit, or the same message.
#include "kit_files.h"
#include "mesh3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Result of one reading. A null mesh means the file was refused and err says why; a mesh belongs
// to whoever holds the Outcome, and expectSame frees it.
struct Outcome {
    Mesh3D *mesh = nullptr;
    std::string err;
};

// Index field as the reference reads it: strtoull over the whole field (a
// trailing CR aside), empty as 0; 0 ok, 1 not whole, 2 negative or too large.
int refIndex(const char *s, size_t len, unsigned *out)
{
    // The field ends at a slash and not at a zero byte, so it is copied to give strtoull a
    // terminated string.
    std::string field(s, len);
    while (!field.empty() && field.back() == '\r')
        field.pop_back();
    // An absent number is not an error yet. In 1//1 the texture field becomes 0, and only the
    // check after reading decides whether that file needed it.
    if (field.empty()) {
        *out = 0;
        return 0;
    }
    // Steps over at most one sign, so "+-2" still has a sign in front and fails the digit test.
    const char *digits = field.c_str() + (field[0] == '+' || field[0] == '-');
    // Checked before converting because strtoull alone would skip leading blanks, take a second
    // sign and stop quietly at trailing junk.
    if (!*digits || strspn(digits, "0123456789") != strlen(digits))
        return 1;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // mistaken for this field's.
    errno = 0;
    unsigned long long v = strtoull(digits, nullptr, 10);
    // 4294967296 fits 64 bits but not an unsigned, so the second test catches it. The sign was
    // skipped above, so a minus is judged here; -0 passes as 0.
    if (errno == ERANGE || v > UINT_MAX || (field[0] == '-' && v != 0))
        return 2;
    *out = (unsigned)v;
    return 0;
}

// A number token as the reference reads it: strtod over the whole token (a
// trailing CR aside), finite and within float range; else the message.
std::string refNumber(const char *tok, float *out)
{
    std::string t(tok);
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n'))
        t.pop_back();
    char *end;
    // strtod skips leading tabs, which are not separators for strtok, so the token "\t1" reads as
    // 1 while "2\t9" stops early and is refused.
    double d = strtod(t.c_str(), &end);
    // Only the quoted text is shortened; the number is read from the full token.
    std::string shown = t.size() > 40 ? t.substr(0, 40) + "..." : t;
    // Nothing was consumed. reference() looks for exactly this ending to add which numbers the
    // line needs, so the wording here and there must agree.
    if (end == t.c_str())
        return "\"" + shown + "\" is not a number";
    // Some text was read but junk follows, as in 1.5abc. A comma gets its own hint, since 1,5
    // would otherwise stop after the 1.
    if (*end)
        return "\"" + shown + "\" is not a number" +
               (t.find(',') != std::string::npos ? " (write decimals with a point, not a comma)" : " as a whole");
    // strtod accepts inf and nan and turns 1e400 into infinity; they are refused here together.
    if (!std::isfinite(d))
        return "\"" + shown + "\" is not a finite number";
    // Compared as a double, before narrowing could turn the value into infinity. Tiny values are
    // not refused: 1e-400 simply becomes 0.
    if (std::fabs(d) > FLT_MAX)
        return "\"" + shown + "\" is beyond the range of a float";
    *out = (float)d;
    return "";
}

// Reads the whole file first, then checks the face numbers, then builds the mesh. The order
// matters because a face may name positions that come later in the file.
Outcome reference(const std::string &path)
{
    Outcome r;
    char msg[512];
    FILE *f = fopen(path.c_str(), "r");
    if (!f)
        return r;
    // A UTF-8 byte-order mark before the text is not part of it.
    if (fgetc(f) != 0xEF || fgetc(f) != 0xBB || fgetc(f) != 0xBF)
        rewind(f);
    std::vector<VertexCoord> pos, nor;
    std::vector<TexCoord> tex;
    std::vector<Index> faces;
    // lines and faceNotes run parallel to faces, one entry per face, so a number refused after
    // reading can still name its line. The notes are pointers to string literals and so stay
    // valid.
    std::vector<unsigned long> lines;
    std::vector<const char *> faceNotes;
    char line[200];
    unsigned long lineno = 0, tabbed = 0, firstTabbed = 0, piece = 0;
    // Refusals from a piece of a longer line say so.
    const char *note = "";
    size_t lineLength = 0;
    // atStart says whether the next fgets begins a new line or continues one. any tells a file
    // without text from one with only unused lines.
    bool atStart = true, any = false;
    // Closes the file and returns with the mesh still null, so it serves only while reading; the
    // checks after fclose fill r.err themselves.
    auto refuse = [&](const std::string &m) {
        fclose(f);
        r.err = m;
        return r;
    };
    while (fgets(line, sizeof line, f)) {
        any = true;
        // Each piece of a long line is examined as if it were a line. A # followed by 198 x fills
        // the first piece exactly, so a "v 7 8 9" after it opens the second piece and counts as a
        // position.
        piece = atStart ? 0 : piece + 1;
        if (atStart) {
            lineno++;
            lineLength = 0;
        }
        // strlen stops at a zero byte, so a line with one inside appears unfinished and the next
        // fgets counts as its continuation. "v 1 2 3 \0" followed by "f 1 1 1" is read as a
        // position and a face, both under the same line number.
        size_t len = strlen(line);
        atStart = len > 0 && line[len - 1] == '\n';
        // 198 characters and the newline just fill the 199 usable bytes and get no note. With 199
        // characters the newline is left over for a second piece, so the first is already marked.
        // A short last line without a newline is not marked.
        note =
            piece > 0 || (!atStart && len == sizeof line - 1) ? " (a piece of a line longer than 198 characters)" : "";
        // Summed over the pieces and without the newline, so the limit below applies to the line
        // as a whole.
        lineLength += atStart ? len - 1 : len;
        if (lineLength > 4096) {
            snprintf(msg, sizeof msg, "%s:%lu: line longer than 4096 characters\n", path.c_str(), lineno);
            return refuse(msg);
        }
        // "v\t" and "f\t" match none of the tags below and are passed over without a message. They
        // are remembered so that a face number past the end of a list can be explained by them
        // later.
        if ((line[0] == 'v' && (line[1] == '\t' || ((line[1] == 'n' || line[1] == 't') && line[2] == '\t'))) ||
            (line[0] == 'f' && line[1] == '\t')) {
            if (tabbed++ == 0)
                firstTabbed = lineno;
        }
        // A position needs the space after v, but vn and vt need none. So "v1 2 3" is ignored,
        // while in "vn1 2 3 4" the first token is dropped as the tag and 2 3 4 is the normal.
        bool vec3 = line[0] == 'v' && (line[1] == ' ' || line[1] == 'n');
        bool vec2 = line[0] == 'v' && line[1] == 't';
        if (vec3 || vec2) {
            int n = vec3 ? 3 : 2;
            float x[3] = {0, 0, 0};
            // Chosen before strtok starts writing zero bytes into the line.
            const char *need = vec2             ? "texture coordinate line needs two numbers"
                               : line[1] == 'n' ? "normal line needs three numbers"
                                                : "position line needs three numbers";
            // Drops the tag. For a position this overwrites line[1] with a zero byte, which does
            // not disturb the later tests of line[1] against 'n'.
            strtok(line, " \n");
            for (int i = 0; i < n; i++) {
                char *tok = strtok(nullptr, " \n");
                if (!tok) {
                    snprintf(msg, sizeof msg, "%s:%lu: %s%s\n", path.c_str(), lineno, need, note);
                    return refuse(msg);
                }
                std::string bad = refNumber(tok, &x[i]);
                if (!bad.empty()) {
                    // A token that is no number at all is reported together with what the line
                    // needs. The other refusals, such as trailing junk or a value out of range,
                    // stand alone.
                    const std::string plain = "\" is not a number";
                    if (bad.size() > plain.size() && bad.compare(bad.size() - plain.size(), plain.size(), plain) == 0)
                        snprintf(msg, sizeof msg, "%s:%lu: %s; %s%s\n", path.c_str(), lineno, need, bad.c_str(), note);
                    else
                        snprintf(msg, sizeof msg, "%s:%lu: %s%s\n", path.c_str(), lineno, bad.c_str(), note);
                    return refuse(msg);
                }
            }
            if (vec2)
                tex.push_back({x[0], x[1]});
            else
                (line[1] == 'n' ? nor : pos).push_back({x[0], x[1], x[2]});
        } else if (line[0] == 'f' && line[1] == ' ') {
            Index ix;
            // A corner written without slashes fills only its position, so the other slots must
            // already be 0, meaning absent.
            memset(&ix, 0, sizeof ix);
            strtok(line, " \n");
            // Corners after the third are not looked at, so a four-cornered face gives one
            // triangle.
            for (int c = 0; c < 3; c++) {
                char *tok = strtok(nullptr, " \n");
                if (!tok) {
                    snprintf(msg, sizeof msg, "%s:%lu: face has fewer than three corners%s\n", path.c_str(), lineno,
                             note);
                    return refuse(msg);
                }
                // The order in the file is position, texture coordinate, normal, which differs
                // from the order of the checks further down.
                unsigned *slot[3] = {&ix.vertices[c], &ix.texcoords[c], &ix.normals[c]};
                // tok moves along as the fields are read, so the message needs its own copy of the
                // whole corner.
                const std::string corner(tok);
                // Reads at most three fields, so in 1/1/1/1 the fourth is ignored.
                for (int k = 0; k < 3; k++) {
                    char *slash = strchr(tok, '/');
                    int e = refIndex(tok, slash ? (size_t)(slash - tok) : strlen(tok), slot[k]);
                    if (e == 1) {
                        snprintf(msg, sizeof msg, "%s:%lu: face corner \"%.40s\" is not made of whole numbers%s\n",
                                 path.c_str(), lineno, corner.c_str(), note);
                        return refuse(msg);
                    }
                    if (e == 2) {
                        snprintf(msg, sizeof msg, "%s:%lu: face number negative or too large%s\n", path.c_str(), lineno,
                                 note);
                        return refuse(msg);
                    }
                    if (!slash)
                        break;
                    tok = slash + 1;
                }
            }
            faces.push_back(ix);
            lines.push_back(lineno);
            faceNotes.push_back(note);
        }
    }
    fclose(f);
    if (!any) {
        r.err = path + ": empty file\n";
        return r;
    }
    // A file with neither positions nor faces passes this and gives an empty mesh.
    if (!pos.empty() && faces.empty()) {
        r.err = path + ": has " + std::to_string(pos.size()) + " positions but no faces; is it cut short?\n";
        return r;
    }
    for (size_t i = 0; i < faces.size(); i++) {
        for (int c = 0; c < 3; c++) {
            // A list that stayed empty makes its check unused, so 1/1/1 is accepted in a file
            // without vt and vn lines. The order of the entries decides which message comes first
            // when several numbers are wrong.
            struct {
                const char *what;
                unsigned value;
                size_t have;
                bool used;
            } checks[3] = {{"position", faces[i].vertices[c], pos.size(), true},
                           {"normal", faces[i].normals[c], nor.size(), !nor.empty()},
                           {"texture coordinate", faces[i].texcoords[c], tex.size(), !tex.empty()}};
            for (auto &k : checks) {
                if (k.used && (k.value < 1 || k.value > k.have)) {
                    // Zero stands for a missing field as well as a written 0, and both are
                    // reported as lacking.
                    if (k.value == 0)
                        snprintf(msg, sizeof msg, "%s:%lu: face corner %d lacks a %s number%s\n", path.c_str(),
                                 lines[i], c + 1, k.what, faceNotes[i]);
                    else if (tabbed > 0)
                        snprintf(msg, sizeof msg,
                                 "%s:%lu: face refers to %s %u of %zu%s; line %lu separates its numbers with tabs, "
                                 "which this reader does not take: use spaces\n",
                                 path.c_str(), lines[i], k.what, k.value, k.have, faceNotes[i], firstTabbed);
                    else
                        snprintf(msg, sizeof msg, "%s:%lu: face refers to %s %u of %zu%s\n", path.c_str(), lines[i],
                                 k.what, k.value, k.have, faceNotes[i]);
                    r.err = msg;
                    return r;
                }
            }
        }
    }
    // The reference's own assembly: positions are the index space, every
    // colour is 0.6 grey, a shared position keeps the last corner's normal
    // and texture coordinate.
    const size_t np = pos.size(), nf = faces.size();
    // The extra element keeps the sizes above zero even without positions or faces, and calloc
    // leaves normals and texture coordinates at 0 where the file gives none.
    Mesh3D *m = (Mesh3D *)calloc(1, sizeof(Mesh3D));
    m->vertices = (GLfloat *)calloc(3 * np + 1, sizeof(GLfloat));
    m->normals = (GLfloat *)calloc(3 * np + 1, sizeof(GLfloat));
    m->colors = (GLfloat *)calloc(4 * np + 1, sizeof(GLfloat));
    m->texcoords = (GLfloat *)calloc(2 * np + 1, sizeof(GLfloat));
    m->indices = (GLuint *)calloc(3 * nf + 1, sizeof(GLuint));
    // The counts are of single numbers, not of vertices: two positions give vcount 6, ccount 8 and
    // tcount 4.
    m->vcount = m->ncount = (unsigned)(3 * np);
    m->ccount = (unsigned)(4 * np);
    m->tcount = (unsigned)(2 * np);
    m->icount = (unsigned)(3 * nf);
    for (size_t i = 0; i < np; i++) {
        const float xyz[3] = {pos[i].x, pos[i].y, pos[i].z}, grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
        memcpy(m->vertices + 3 * i, xyz, sizeof xyz);
        memcpy(m->colors + 4 * i, grey, sizeof grey);
    }
    for (size_t i = 0; i < nf; i++) {
        for (int c = 0; c < 3; c++) {
            // OBJ numbers start at 1. The checks above have established that the value is at least
            // 1, so this cannot wrap round.
            const unsigned p = faces[i].vertices[c] - 1;
            m->indices[3 * i + c] = p;
            if (!nor.empty()) {
                const VertexCoord &n = nor[faces[i].normals[c] - 1];
                m->normals[3 * p] = n.x, m->normals[3 * p + 1] = n.y, m->normals[3 * p + 2] = n.z;
            }
            if (!tex.empty()) {
                const TexCoord &t = tex[faces[i].texcoords[c] - 1];
                m->texcoords[2 * p] = t.u, m->texcoords[2 * p + 1] = t.v;
            }
        }
    }
    r.mesh = m;
    return r;
}

Outcome parsed(const std::string &path)
{
    Outcome r;
    // The parser reports refusals on stderr, so the capture must surround the call and be ended
    // before anything else is compared.
    testing::internal::CaptureStderr();
    r.mesh = parseOBJ(path.c_str());
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

bool sameArray(const void *a, const void *b, unsigned count)
{
    // Floats and indices are both 4 bytes wide. Comparing bytes also tells -0 from 0, which ==
    // would not. Empty arrays are settled first so that memcmp is not handed their pointers.
    return count == 0 || memcmp(a, b, (size_t)count * 4) == 0;
}

void expectSame(const std::string &path, const std::string &label)
{
    Outcome want = reference(path), got = parsed(path);
    // Both must accept or both refuse. ASSERT_EQ returns from this function on failure, so the
    // code below can rely on the two agreeing.
    ASSERT_EQ(got.mesh != nullptr, want.mesh != nullptr) << label << "\n" << got.err << want.err;
    if (!want.mesh) {
        EXPECT_EQ(got.err, want.err) << label;
        return;
    }
    const Mesh3D &a = *got.mesh, &b = *want.mesh;
    EXPECT_EQ(a.vcount, b.vcount) << label;
    EXPECT_EQ(a.icount, b.icount) << label;
    // Arrays are compared only once the sizes agree, since memcmp would otherwise run past the
    // shorter one.
    if (a.vcount == b.vcount && a.icount == b.icount) {
        EXPECT_TRUE(sameArray(a.vertices, b.vertices, a.vcount)) << label;
        EXPECT_TRUE(sameArray(a.normals, b.normals, a.ncount)) << label;
        EXPECT_TRUE(sameArray(a.colors, b.colors, a.ccount)) << label;
        EXPECT_TRUE(sameArray(a.texcoords, b.texcoords, a.tcount)) << label;
        EXPECT_TRUE(sameArray(a.indices, b.indices, a.icount)) << label;
    }
    freeMesh3D(got.mesh);
    freeMesh3D(want.mesh);
}

TEST(OBJReference, TrickyLinesReadTheSame)
{
    // Names positions 1 to 3, so a case that adds it needs at least three readable positions to be
    // accepted.
    const std::string tri = "f 1 2 3\n";
    const std::string three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        const char *label;
        // A std::string and not a C string, because two cases contain zero bytes; those are built
        // with an explicit length.
        std::string text;
    } cases[] = {
        {"signs and bare points", "v +1.5 -2.5e3 .5\nv -.25 +.75e-2 1.\nv 1e+2 1E2 -0\n" + tri},
        {"tabs attach to tokens", "v \t1 2\t9 3\nv 1 \t\t2 3\nv\t4 5 6\nv 7 8 9\n" + tri},
        {"hex floats", "v 0x1p3 0X10 -0x.8\nv 0x 0x1.8p-1 -0X1P+2\nv 1 2 3\n" + tri},
        {"inf and nan", "v inf -Infinity nan\nv NAN(123) -nan INF\nv 1 2 3\n" + tri},
        {"out of range", "v 1e400 -1e400 1e-400\nv 1e-320 -4.9e-324 2.5e-46\nv 1 2 3\n" + tri},
        {"float halfway after double rounding",
         "v 1.000000059604644775390625 1.00000005960464477539062500001 3.4028235677973366e38\n"
         "v 0.1 0.2 0.30000000000000004\n"
         "v 123456789012345678901234567890 0.000000000000000000000000000001 9007199254740993\n" +
             tri},
        {"trailing junk and CR", "v 1.5abc 2e 3e+\r\nv 1.5\r 2\r 3\r\r\nv 1 2 3\r\n" + tri},
        {"no final newline", three + "f 1 2 3"},
        {"leading spaces and empty lines", "\n\n   v 9 9 9\n" + three + "\n \n" + tri},
        {"texture and normal forms",
         three + "vt 0.5 0.25\nvt 1 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/1/1\nf 1//1 2//1 3//1\nf 3/2 2/1 1/1\n"},
        {"leading zeros and plus in faces", three + "f 01 +2 0003\nf 1/ 2/ 3/\nf 1/1/1/1 2 3 4\n"},
        {"thirty-four digit index", three + "f 0000000000000000000000000000000001 2 3\n"},
        {"nine and ten digit indices", three + "f 000000001 0000000002 3\n"},
        {"index too large", three + "f 4294967296 1 2\n"},
        {"negative index", three + "f -1 2 3\n"},
        {"index past the list", three + "f 1 2 4\n"},
        {"missing normal number", three + "vn 0 0 1\nf 1//1 2 3//1\n"},
        {"few corners", three + "f 1 2\n"},
        {"few numbers", "v 1 2\n"},
        {"few texture numbers", "vt 0.5\n"},
        {"not a number", "vn 1 x 3\n"},
        {"lone signs and points", "v - . +\n"},
        {"tags run into numbers", "v1 2 3\nvn1 2 3 4\n" + three + tri},
        {"comment of exactly 198 characters", "#" + std::string(197, 'c') + "\n" + three + tri},
        {"line of 199 characters", "#" + std::string(198, 'c') + "\n" + three + tri},
        {"long line continues as a position", "#" + std::string(198, 'x') + "v 7 8 9\n" + three + tri},
        {"long face line", three + "f 1 2 3" + std::string(300, ' ') + "\n" + tri},
        {"long number", "v 1." + std::string(250, '5') + " 2 3\n" + three + tri},
        {"zero byte inside a line", std::string("v 1 2 3\nv 4 5\0 6\nv 7 8 9\n", 24) + tri},
        {"zero byte ends a line early", std::string("v 1 2 3 \0\nf 1 1 1\n", 18)},
        {"forward references", tri + three},
        {"empty file", ""},
        {"only comments", "# one\n# two\n"},
        {"byte-order mark", "\xEF\xBB\xBF" + three + tri},
        {"byte-order mark alone", "\xEF\xBB\xBF"},
        {"not quite a byte-order mark", "\xEF\xBB" + three + tri},
        {"positions without faces", three},
        {"face in a piece of a long line refers past the list", three + "#" + std::string(198, 'x') + "f 1 2 9\n"},
        {"position line cut by the piece length", "v 1 2" + std::string(200, ' ') + "3\n" + three + tri},
    };
    for (const Case &c : cases) {
        // The parser takes a path, so each text goes through a temporary file that is removed
        // after the comparison.
        std::string path = writeTempFile("objref.obj", c.text);
        expectSame(path, c.label);
        unlink(path.c_str());
    }
}

// Decimals written as exporters write them, and around the limits of the
// quick reading (19 digits, 2^53, 22 decimals), read the same as by strtod,
// in every kind of line.
TEST(OBJReference, RandomDecimalsReadTheSame)
{
    // A fixed seed gives the same numbers in each run, so a failure can be repeated.
    std::mt19937_64 rng(20240611);
    auto digits = [&](std::string &s, int n) {
        for (int i = 0; i < n; i++)
            s += (char)('0' + rng() % 10);
    };
    auto number = [&]() {
        std::string s;
        if (rng() % 2)
            s += '-';
        switch (rng() % 5) {
        case 0:  // short exporter style: 0.296502, -12.5
            digits(s, 1 + rng() % 3);
            s += '.';
            digits(s, 1 + rng() % 8);
            break;
        case 1: {  // anywhere up to 21 digits, point anywhere or absent
            // at can reach total + 1, while the loop stops at total - 1, so the last two values
            // leave the number without a point.
            int total = 1 + rng() % 21, at = rng() % (total + 2);
            for (int i = 0; i < total; i++) {
                if (i == at)
                    s += '.';
                digits(s, 1);
            }
            break;
        }
        case 2:  // many decimals: 20 to 25
            s += rng() % 2 ? "0." : ".";
            // Runs across the 22-decimal limit from both sides.
            digits(s, 20 + rng() % 6);
            break;
        case 3: {
            // Near the midpoint between two floats, where the reading must
            // round to the exact double before it rounds to float.
            float f = std::ldexp(1.0f + (float)(rng() % (1 << 23)) / (1 << 23), (int)(rng() % 75) - 45);
            // The midpoint needs one bit more than a float has, so a double holds it exactly. Just
            // above such a point, as with 1.00000005960464477539062500001, the double rounds down
            // to the midpoint and the float then to 1, where rounding directly to float would give
            // the next one up.
            double mid = ((double)f + (double)std::nextafter(f, 2 * f)) / 2;
            // Turns 6 to 17 significant digits into a count of decimals. For a midpoint near 12.5
            // and nine digits this is 9 - 1 - 1 = 7, two digits before the point and seven after.
            int decimals = (int)(6 + rng() % 12) - 1 - (int)std::floor(std::log10(mid));
            char buf[80];
            snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 25), mid);
            s += buf;
            break;
        }
        default: {  // digit strings near 2^53, with a point somewhere
            // From 2^53 - 2 to 2^53 + 2. Of these 2^53 + 1 has no exact double, so a reading that
            // gathers digits in a double would already have rounded it.
            std::string m = std::to_string((1ULL << 53) - 2 + rng() % 5);
            size_t at = rng() % (m.size() + 1);
            s += m.substr(0, at) + (at < m.size() ? "." : "") + m.substr(at);
        }
        }
        return s;
    };
    // Each group's position takes its own normal and texture coordinate, so
    // every number read ends up in the mesh.
    for (int file = 0; file < 2; file++) {
        std::string text;
        // Eight numbers per group, so each file compares 800000 of them.
        for (int group = 1; group <= 100000; group++) {
            text += "v " + number() + ' ' + number() + ' ' + number() + '\n';
            text += "vn " + number() + ' ' + number() + ' ' + number() + '\n';
            text += "vt " + number() + ' ' + number() + '\n';
            std::string c = std::to_string(group);
            // The group's own number serves for all three fields because each list grows by one
            // per group. No other face uses the position, so its normal and texture coordinate are
            // not overwritten.
            c = c + '/' + c + '/' + c;
            text += "f " + c + ' ' + c + ' ' + c + '\n';
        }
        std::string path = writeTempFile("objrand.obj", text);
        expectSame(path, "random decimals, file " + std::to_string(file));
        unlink(path.c_str());
    }
}

TEST(OBJReference, CorpusFilesReadTheSame)
{
    std::vector<std::string> files;
    for (const char *dirname : {"/usr/share/assimp/models/OBJ/", "/usr/share/assimp/models/invalid/"}) {
        // A folder that is not installed is skipped here, and the test is skipped as a whole only
        // if no file turns up anywhere.
        if (DIR *d = opendir(dirname)) {
            while (dirent *e = readdir(d)) {
                std::string name = e->d_name;
                // Requires at least one character before the ending. Files from the invalid folder
                // are taken too, since matching refusals are compared as well.
                if (name.size() > 4 && name.substr(name.size() - 4) == ".obj")
                    files.push_back(dirname + name);
            }
            closedir(d);
        }
    }
    if (fileExists("/usr/share/glmark2/models/bunny.obj"))
        files.push_back("/usr/share/glmark2/models/bunny.obj");
    if (files.empty())
        GTEST_SKIP() << "assimp-testmodels and glmark2-data not installed";
    // The path is also the label, so a failure names the file.
    for (const std::string &f : files)
        expectSame(f, f);
}

}  // namespace
