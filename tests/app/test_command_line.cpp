// The executable's command line: help and version, the errors that stop it
// before a window opens, and where it finds the engine's own resources, in
// the build tree and once installed. None of these runs opens a window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process_run.h"
#include "support/source_tree.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs `program args...` in `cwd` and collects what it printed.
Result run(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd) {
    ProcessRun process("cli");
    Result r;
    if (!process.start(program, args, cwd)) return r;
    process.wait_exit(std::chrono::seconds(120));
    r.status = process.exit_code();
    r.out = process.out();
    r.err = process.err();
    return r;
}

std::string exe() {
    const char* e = getenv("ZINDER_EXE");
    return e ? e : "";
}

#define REQUIRE_EXE() \
    if (exe().empty()) GTEST_SKIP() << "ZINDER_EXE names the executable under test"

TEST(CommandLine, HelpAndVersionPrintTheirTextAndSucceed) {
    REQUIRE_EXE();
    for (const char* option : {"--help", "-h"}) {
        Result r = run(exe(), {option}, fs::temp_directory_path());
        EXPECT_EQ(r.status, 0) << option << r.err;
        EXPECT_EQ(r.out.rfind("Usage: zinder [GAME_FOLDER]\n", 0), 0u) << option << r.out;
        EXPECT_NE(r.out.find("--version"), std::string::npos) << option;
        for (const char* listed : {"--frames N", "--watch", "--stats"})
            EXPECT_NE(r.out.find(listed), std::string::npos) << option << " lists " << listed;
        EXPECT_EQ(r.err, "") << option;
    }
    Result r = run(exe(), {"--version"}, fs::temp_directory_path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "zinder " ZINDER_VERSION "\n");
}

// Mistakes on the command line stop the program with a message on standard
// error and status 2, before anything else happens.
TEST(CommandLine, MistakesStopWithAClearMessage) {
    REQUIRE_EXE();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "zinder: unknown option '--frobnicate'\nTry 'zinder --help'.\n"},
        {{"-x", "game"}, "zinder: unknown option '-x'\nTry 'zinder --help'.\n"},
        {{"/no/such/game"}, "zinder: cannot run the game in '/no/such/game': No such file or directory\n"},
        {{"one", "two"}, "zinder: one game folder at most, not 'one' and 'two'\nTry 'zinder --help'.\n"},
        {{"--frames"},
         "zinder: --frames needs a number of frames (0 or more), not ''\nTry 'zinder --help'.\n"},
        {{"--frames", "ten", "game"},
         "zinder: --frames needs a number of frames (0 or more), not 'ten'\nTry 'zinder --help'.\n"},
        {{"--frames", "-1"},
         "zinder: --frames needs a number of frames (0 or more), not '-1'\nTry 'zinder --help'.\n"},
        {{"--frames", "60x"},
         "zinder: --frames needs a number of frames (0 or more), not '60x'\nTry 'zinder --help'.\n"},
    };
    for (const Case& c : cases) {
        Result r = run(exe(), c.args, fs::temp_directory_path());
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err, c.message) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
    }
}

// A file is not a game folder either.
TEST(CommandLine, AFileIsNotAGameFolder) {
    REQUIRE_EXE();
    const std::string file = (source_root() / "README.md").string();
    Result r = run(exe(), {file}, fs::temp_directory_path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zinder: cannot run the game in '" + file + "': Not a directory\n");
}

// Built and not installed, the executable uses the source tree's engine
// resources, from whatever folder it is run in.
TEST(CommandLine, BuildTreeExecutableUsesTheSourceTreesResources) {
    REQUIRE_EXE();
    Result r = run(exe(), {"--help"}, "/");
    EXPECT_NE(r.out.find("Engine resource folder: " +
                         (source_root() / "zinder" / "engine_resources").string() + "\n"),
              std::string::npos)
        << r.out;
}

// `cmake --install` puts the executable and the atlas packer in bin/ and
// the engine's resources where the installed executable looks for them.
TEST(CommandLine, InstalledExecutableFindsItsResourcesBesideIt) {
    char tmpl[] = "/tmp/zinder-install-XXXXXX";
    const fs::path prefix = mkdtemp(tmpl);
    Result install = run(ZINDER_CMAKE, {"--install", ZINDER_BUILD_DIR, "--prefix", prefix.string()}, "/");
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    EXPECT_TRUE(fs::is_regular_file(prefix / "bin" / "atlas_packer"));
    const fs::path resources = prefix / "share" / "zinder" / "engine_resources";
    EXPECT_TRUE(fs::is_regular_file(resources / "standard.vert"));
    Result r = run((prefix / "bin" / "zinder").string(), {"--help"}, "/");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Engine resource folder: " + resources.string() + "\n"), std::string::npos) << r.out;
    std::error_code ec;
    fs::remove_all(prefix, ec);
}

}  // namespace
