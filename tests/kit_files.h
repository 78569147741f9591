// Small files written for a test and removed with it.
#pragma once
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

inline std::string writeTempFile(const std::string &name, const std::string &content)
{
    std::string path = ::testing::TempDir() + "kit_" + std::to_string(getpid()) + "_" + name;
    FILE *f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
    }
    return path;
}

// A path in the test's temporary directory; nothing is written.
inline std::string tempPath(const char *name)
{
    return ::testing::TempDir() + name;
}

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool fileExists(const char *path)
{
    return access(path, R_OK) == 0;
}

// A PNG written by libpng's simplified API from rows given top first.
inline std::string writePNG(const std::string &name, unsigned w, unsigned h, png_uint_32 format,
                            const std::vector<unsigned char> &topFirst)
{
    std::string path = writeTempFile(name, "");
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = format;
    EXPECT_TRUE(png_image_write_to_file(&img, path.c_str(), 0, topFirst.data(), 0, nullptr));
    return path;
}
