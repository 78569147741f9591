// Small files written for a test and removed with it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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

inline bool fileExists(const char *path)
{
    return access(path, R_OK) == 0;
}
