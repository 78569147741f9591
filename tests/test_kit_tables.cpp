// The demo's two tables (the rat's sniff weights, the bacteria): read in
// pieces of 199 characters like the meshes, each piece a row of its own; a
// refusal that comes from a piece of a longer row says so, and a leading
// byte-order mark is skipped.
#include "kit_files.h"
#include "quillox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string rows(int n, const std::string &row)
{
    std::string text;
    for (int i = 0; i < n; i++)
        text += row;
    return text;
}

struct Read {
    int result;
    std::string err;
};

Read coli(const std::string &path, std::vector<float> &out)
{
    out.assign(6 * 127, -1);
    testing::internal::CaptureStderr();
    const int r = readColiScene(path.c_str(), out.data());
    return {r, testing::internal::GetCapturedStderr()};
}

Read sniffs(const std::string &path, std::vector<float> &out)
{
    testing::internal::CaptureStderr();
    const int r = readSniffTable(path.c_str(), out.data(), (unsigned)out.size());
    return {r, testing::internal::GetCapturedStderr()};
}

TEST(KitTables, ByteOrderMarkIsSkipped)
{
    const std::string bom = "\xEF\xBB\xBF";
    std::vector<float> table;
    Read r = coli(writeTempFile("bom_coli.txt", bom + rows(127, "2.7476 1 2 3 4 5\n")), table);
    EXPECT_EQ(r.result, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(table[0], 2.7476f);
    EXPECT_EQ(table[6 * 126 + 5], 5.0f);

    std::vector<float> weights(3);
    r = sniffs(writeTempFile("bom_sniff.txt", bom + "0.25\n0.5\n1\n"), weights);
    EXPECT_EQ(r.result, 0) << r.err;
    EXPECT_EQ(weights[0], 0.25f);
}

TEST(KitTables, RefusalFromAPieceOfALongRowSaysSo)
{
    // A row of six numbers padded to 203 characters: its last four blanks
    // and the newline are the next row, which holds no number.
    const std::string padded = "1 2 3 4 5 6" + std::string(192, ' ') + "\n";
    ASSERT_EQ(padded.size(), 204u);
    const std::string path = writeTempFile("long_coli.txt", padded + rows(127, "1 2 3 4 5 6\n"));
    std::vector<float> table;
    Read r = coli(path, table);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.err, path + ":1: \"\" is not a number (a piece of a line longer than 198 characters)\n");

    // A row refused in its own first piece is not a piece of anything.
    const std::string plain = writeTempFile("short_coli.txt", "1 2 3 4 5\n" + rows(127, "1 2 3 4 5 6\n"));
    r = coli(plain, table);
    EXPECT_EQ(r.err, plain + ":1: expected six numbers\n");
}

TEST(KitTables, ValueFromAPieceOfALongRowIsSaidOnce)
{
    // 203 characters: the first 199 are one value, the rest the next.
    const std::string path = writeTempFile("long_sniff.txt", "0." + std::string(197, '5') + "0.25\n0.75\n1\n");
    std::vector<float> weights(4);
    Read r = sniffs(path, weights);
    EXPECT_EQ(r.result, 0) << r.err;
    EXPECT_FLOAT_EQ(weights[0], 0.5555556f);
    EXPECT_EQ(weights[1], 0.25f);
    EXPECT_EQ(weights[3], 1.0f);
    EXPECT_EQ(r.err, path +
                         ":1: note: this line is longer than 198 characters; from character 200 on it is read as a "
                         "line of its own\n");
}

}  // namespace
