// Sound in the running engine: scripts load, play and stream sounds and
// follow their handles, with the dummy audio device and with none at all
// (the game then runs silent after one warning).
#include <gtest/gtest.h>
#include <signal.h>

#include "support/fixture_run.h"

TEST(SoundRuns, ScriptsPlaySoundsWithADeviceAndWithoutOne) {
    REQUIRE_DISPLAY();
    struct Case {
        const char* what;
        const char* driver;
        bool warns;
    };
    const Case cases[] = {{"dummy device", "dummy", false}, {"no audio at all", "no_such_driver", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureRun run("sound");
        run.env = {{"SDL_AUDIODRIVER", c.driver}};
        run_to_end(run);
        EXPECT_EQ(run.exit_code(), 0) << run.out() << run.err();
        const std::string out = run.out();
        EXPECT_NE(out.find("missing: false "), std::string::npos) << out;
        EXPECT_NE(out.find("sound file `resources/sounds/no_such.ogg' could not be found"), std::string::npos)
            << out;
        EXPECT_NE(out.find("sound file `resources/sounds/not_vorbis.ogg' couldn't be opened as vorbis"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("ids 0 1\n"), std::string::npos) << out;
        // 2,205 frames at 22,050 Hz play as 4,410 frames: 8,820 stream samples.
        EXPECT_NE(out.find("effect length 8820, stream length 22050\n"), std::string::npos) << out;
        EXPECT_NE(out.find("in table true true\n"), std::string::npos) << out;
        EXPECT_NE(out.find("handle write: false"), std::string::npos) << out;
        EXPECT_NE(out.find("AudioHandle.handle is read-only"), std::string::npos) << out;
        EXPECT_NE(out.find("finished true true\n"), std::string::npos) << out;
        const std::string err = run.err();
        const bool warned = err.find("WARNING: couldn't start audio") != std::string::npos;
        EXPECT_EQ(warned, c.warns) << err;
    }
}

// The process ends while the audio thread mixes many effects and streams:
// by a script's os.exit, by an error that ends the game, and by SIGTERM (the
// window system's quit). The device stops before anything the mixer reads
// is destroyed, so each ends with its status and nothing else on standard
// error (the sanitizer build reports a use after free there).
TEST(SoundRuns, LeavingWhileSoundPlaysEndsCleanly) {
    REQUIRE_DISPLAY();
    struct Case {
        const char* how;
        int status;
    };
    const Case cases[] = {{"os.exit", 0}, {"error", 1}, {"wait", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        FixtureRun run("exit_while_playing");
        run.env = {{"ZINDER_TEST_EXIT", c.how}};
        run.launch();
        if (std::string(c.how) == "wait") {
            run.wait_for_output("READY\n", std::chrono::seconds(60));
            ASSERT_FALSE(run.poll()) << run.err();
            kill(run.pid, SIGTERM);
        }
        ASSERT_TRUE(run.wait_exit(std::chrono::seconds(60))) << "still running:\n" << run.err();
        EXPECT_EQ(run.exit_code(), c.status) << run.err();
        const std::string err = run.err();
        for (const char* fault : {"AddressSanitizer", "runtime error", "Segmentation", "double free"})
            EXPECT_EQ(err.find(fault), std::string::npos) << err;
    }
}
