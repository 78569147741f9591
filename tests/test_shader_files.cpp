// Every file under shaders/ compiles as GLSL 1.50 core and as GLSL ES 3.00,
// each with the prefix the shader module puts before it for that GL, checked
// by the reference compiler (glslangValidator, Debian's glslang-tools).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shader.h"

namespace fs = std::filesystem;

namespace {

struct Target {
    const char *name;
    const char *prefix;
};
const Target kTargets[] = {{"GLSL 1.50", kShaderPrefixGL}, {"GLSL ES 3.00", kShaderPrefixGLES}};

struct Result {
    int status;
    std::string output;
};

// Compiles text as the stage its name's extension (.vert, .frag) says.
Result validate(const fs::path &dir, const std::string &name, const std::string &text)
{
    const fs::path path = dir / name;
    std::ofstream(path) << text;
    const std::string command = std::string(VL_GLSLANG) + " '" + path.string() + "' 2>&1";
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return {-1, "cannot run " + command};
    Result r{0, ""};
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class ShaderFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("vl-shader-files-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

}  // namespace

// The validator holds each target to its own rules: an int where a float is
// wanted passes as 1.50 and is refused by ES.
TEST_F(ShaderFiles, TheValidatorTellsTheTwoApart)
{
    const std::string body = "out vec4 color;\nvoid main() { float x = 1; color = vec4(x); }\n";
    Result gl = validate(dir_, "probe.frag", std::string(kShaderPrefixGL) + body);
    Result es = validate(dir_, "probe.frag", std::string(kShaderPrefixGLES) + body);
    EXPECT_EQ(gl.status, 0) << gl.output;
    EXPECT_NE(es.status, 0) << "ES accepted an implicit conversion:\n" << es.output;
}

TEST_F(ShaderFiles, EveryFileCompilesForBothTargets)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry &e : fs::directory_iterator(VL_SHADER_DIR))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no shader in " << VL_SHADER_DIR;
    for (const fs::path &f : files) {
        const std::string ext = f.extension().string();
        ASSERT_TRUE(ext == ".vs" || ext == ".fs") << f << ": a shader file ends in .vs or .fs";
        std::ifstream in(f);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.rfind("#version", 0), 0u) << f << ": the version is put before the file when it is loaded";
        for (const Target &t : kTargets) {
            const std::string name = f.stem().string() + (ext == ".vs" ? ".vert" : ".frag");
            Result r = validate(dir_, name, t.prefix + text);
            EXPECT_EQ(r.status, 0) << f.filename().string() << " as " << t.name << ":\n" << r.output;
        }
    }
}
