// Brains through the real executable: arrival, pursuit, a deleted target,
// a script's own brain and a path followed round a wall, as the fixture
// tests/fixtures/brains prints them.
#include "support/fixture_run.h"

namespace {

TEST(BrainsRuns, CreaturesSteerThemselvesThroughTheEngine) {
    REQUIRE_DISPLAY();
    FixtureRun run("brains");
    run_to_end(run);
    ASSERT_EQ(run.exit_code(), 0) << run.err();
    EXPECT_EQ(run.out(),
              "path of 9 steps, through the top row true\n"
              "arrived true\n"
              "caught true\n"
              "lost pursuer still true\n"
              "own brain called true, with a world step true, moved right true\n"
              "walker rested at the end true\n")
        << run.err();
}

}  // namespace
