// Test entry: death tests fork a child that must never show a message box,
// and each test process gets a scratch folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    setenv("ZINDER_NO_MESSAGE_BOX", "1", 1);
    // Tests write their files under testing::TempDir(). CTest runs test
    // cases as separate processes in parallel, several of which write files
    // of the same name; a folder per process keeps one from reading what
    // another is halfway through writing.
    // A death test's child runs this again and keeps its parent's folder.
    char scratch[] = "/tmp/zinder-test-XXXXXX";
    const bool own_scratch = !getenv("TEST_TMPDIR") && mkdtemp(scratch) != nullptr;
    if (own_scratch) setenv("TEST_TMPDIR", (std::string(scratch) + "/").c_str(), 1);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (own_scratch) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    return result;
}
