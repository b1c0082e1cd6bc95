// Ordinary script mistakes, run in the real executable: each ends in a
// script error the game can catch (or keeps working), never in a crash, a
// stop or memory the frame has already recycled. The sanitizer build runs
// the same executable, so a stray read or write there fails the run.
#include <cstdio>
#include <cstring>

#include "support/fixture_run.h"

namespace {

TEST(ScriptMistakes, EachEndsInAScriptErrorAndTheGameGoesOn) {
    if (!have_display()) GTEST_SKIP() << "needs an X server";
    FixtureRun run("misuse");
    run_to_end(run);
    ASSERT_EQ(run.exit_code(), 0) << run.err();
    const std::string out = run.out();
    const struct {
        const char* line;
    } expected[] = {
        {"render outside the pass: "},
        {"a camera takes things to draw only while its world draws"},
        {"forged atlas: "},
        {"not a sprite atlas this game loaded"},
        {"forged message: "},
        {"this message is not one of this frame's"},
        {"not a message table: "},
        {"expected message, got non-message-table"},
        {"nan viewport: "},
        {"a camera viewport needs finite numbers"},
        {"infinite viewport: "},
        {"infinite matrix: "},
        {"a camera matrix needs finite numbers"},
        {"viewport kept: ok 1280"},
        {"missing atlas: "},
        {"resources/no_such_atlas.png"},
        {"missing atlas again: "},
        {"resources/no_such_atlas.png"},
        {"missing entry: "},
        {"atlas `resources/dot' has no picture called `typo'"},
        {"missing entry by atlas: "},
        {"atlas `resources/dot' has no picture called `typo'"},
        {"base component: "},
        {"`Component' is the base of every component"},
        {"re-entrant update: "},
        {"a game object's update cannot run again while it runs"},
        {"stale message: "},
        {"fresh message: ok"},
        {"deleted stage: ok nil"},
        {"DONE"},
    };
    size_t from = 0;
    for (const auto& e : expected) {
        size_t at = out.find(e.line, from);
        EXPECT_NE(at, std::string::npos) << "missing in order: " << e.line << "\n" << out;
        if (at != std::string::npos) from = at;
    }
}

}  // namespace

namespace {

// Every road a script has into the physics library refuses numbers that
// would poison the bodies (NaN, infinity, out of range), naming the
// property or argument; a pile with large but accepted values stays finite.
TEST(ScriptMistakes, PhysicsRefusesNumbersThatWouldPoisonBodies) {
    if (!have_display()) GTEST_SKIP() << "needs an X server";
    FixtureRun run("physics_values");
    run_to_end(run);
    ASSERT_EQ(run.exit_code(), 0) << run.err();
    const std::string out = run.out();
    const struct {
        const char* name;
        const char* error;
    } expected[] = {
        {"vel nan", "vel needs finite numbers"},
        {"vel inf", "vel needs finite numbers"},
        {"pos nan", "pos needs finite numbers"},
        {"pos far", "pos must be within"},
        {"angle nan", "angle needs a finite number"},
        {"angle_rate inf", "angle_rate needs a finite number"},
        {"gravity_scale nan", "gravity_scale needs a finite number"},
        {"impulse nan", "apply_impulse needs finite numbers"},
        {"angular impulse inf", "apply_angular_impulse needs a finite number"},
        {"torque nan", "apply_torque needs a finite number"},
        {"force inf", "apply_force needs finite numbers"},
        {"world gravity nan", "gravity needs finite numbers"},
        {"friction negative", "fixture friction must be from 0 to"},
        {"restitution huge", "fixture restitution must be from 0 to"},
        {"density huge", "fixture density must be from 0 to"},
        {"pile finite", "true"},
    };
    for (const auto& e : expected) {
        const std::string line = std::string(e.name) + ": ";
        size_t at = out.find(line);
        ASSERT_NE(at, std::string::npos) << e.name << "\n" << out;
        const std::string rest = out.substr(at + line.size(), out.find('\n', at) - at - line.size());
        EXPECT_NE(rest.find(e.error), std::string::npos) << e.name << ": " << rest;
    }
}

}  // namespace

namespace {

// Data tables damaged by a fixed-seed generator (fixture tables, particle
// system definitions, animation tables; tests/fixtures/table_fuzz): each
// is taken or refused with a script error, and the game then runs frames
// with whatever it took. The run's length: ZINDER_FUZZ_ROUNDS.
TEST(ScriptMistakes, FuzzedDataTablesAreTakenOrRefusedAndTheGameRunsOn) {
    if (!have_display()) GTEST_SKIP() << "needs an X server";
    FixtureRun run("table_fuzz");
    run_to_end(run);
    ASSERT_EQ(run.exit_code(), 0) << run.err();
    const std::string out = run.out();
    for (const char* kind : {"fixture tables: ", "sysdef tables: ", "animation tables: "}) {
        const size_t at = out.find(kind);
        ASSERT_NE(at, std::string::npos) << kind << "\n" << out;
        long taken = -1, refused = -1;
        ASSERT_EQ(sscanf(out.c_str() + at + strlen(kind), "%ld taken, %ld refused", &taken, &refused), 2) << out;
        EXPECT_GT(taken, 0) << kind;
        EXPECT_GT(refused, 0) << kind;
    }
    EXPECT_NE(out.find("frames ran"), std::string::npos) << out;
}

}  // namespace
