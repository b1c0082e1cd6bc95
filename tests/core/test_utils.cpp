// File helpers: a name is found in the working directory first, under
// "zinder/engine_resources/" second and in the engine's own resource folder
// last; a file found nowhere is fatal.
// Each test runs in a scratch directory laid out like a game folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/utils.h"

using ::testing::ExitedWithCode;

namespace {

class FileHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(old_cwd_, sizeof(old_cwd_)), nullptr);
        char tmpl[] = "/tmp/zinder-utils-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        ASSERT_EQ(mkdir("zinder", 0755), 0);
        ASSERT_EQ(mkdir("zinder/engine_resources", 0755), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(old_cwd_), 0);
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    static void write(const char* path, const std::string& bytes) {
        FILE* f = fopen(path, "wb");
        ASSERT_NE(f, nullptr) << path;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

private:
    char old_cwd_[4096];
    std::string dir_;
};

}  // namespace

TEST_F(FileHelpers, ResolvePrefersTheWorkingDirectory) {
    write("local.vert", "game copy");
    write("zinder/engine_resources/local.vert", "engine copy");
    write("zinder/engine_resources/engine.frag", "engine only");

    EXPECT_STREQ(filename_resolve("local.vert"), "local.vert");
    EXPECT_STREQ(filename_resolve("engine.frag"), "zinder/engine_resources/engine.frag");
    // The fallback is formatted whether or not it exists.
    EXPECT_STREQ(filename_resolve("nowhere.txt"), "zinder/engine_resources/nowhere.txt");

    char* text = filename_slurp("local.vert");
    EXPECT_STREQ(text, "game copy");
    free(text);
    text = filename_slurp("engine.frag");
    EXPECT_STREQ(text, "engine only");
    free(text);
}

TEST_F(FileHelpers, SizeAndSlurpAreBinaryExact) {
    const std::string bytes("a\r\nb\0c\xff", 7);
    write("data.bin", bytes);
    EXPECT_EQ(filename_size("data.bin"), 7);
    char* got = filename_slurp("data.bin");
    EXPECT_EQ(std::string(got, 7), bytes);
    EXPECT_EQ(got[7], '\0');
    free(got);
}

TEST_F(FileHelpers, EmptyFileSlurpsToJustTheTerminator) {
    write("zinder/engine_resources/empty.lua", "");
    EXPECT_EQ(filename_size("empty.lua"), 0);
    char* got = filename_slurp("empty.lua");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[0], '\0');
    free(got);
}

// The engine's own folder comes after both places in the game folder, and a
// name found nowhere is still reported under the game folder's fallback.
TEST_F(FileHelpers, EngineFolderIsTriedLastAndNeverNamedInFailures) {
    ASSERT_EQ(mkdir("engine", 0755), 0);
    write("engine/both.frag", "engine folder");
    write("zinder/engine_resources/both.frag", "game's engine copy");
    write("engine/only.frag", "engine folder only");
    set_engine_resource_dir("engine");

    EXPECT_STREQ(filename_resolve("both.frag"), "zinder/engine_resources/both.frag");
    EXPECT_STREQ(filename_resolve("only.frag"), "engine/only.frag");
    EXPECT_STREQ(filename_resolve("nowhere.txt"), "zinder/engine_resources/nowhere.txt");
    char* text = filename_slurp("only.frag");
    EXPECT_STREQ(text, "engine folder only");
    free(text);

    set_engine_resource_dir(nullptr);
    EXPECT_EQ(engine_resource_dir(), nullptr);
    EXPECT_STREQ(filename_resolve("only.frag"), "zinder/engine_resources/only.frag");
}

// No fixture: the child of a death test never gets to remove a scratch
// directory, and the working directory holds neither file anyway.
TEST(FileHelpersDeathTest, MissingFileIsFatalAndNamesTheFallback) {
    EXPECT_EXIT(filename_size("missing.frag"), ExitedWithCode(1),
                "file zinder/engine_resources/missing.frag does not exist");
    EXPECT_EXIT(filename_slurp("missing.vert"), ExitedWithCode(1),
                "file zinder/engine_resources/missing.vert does not exist");
}
