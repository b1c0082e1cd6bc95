// Sound in the running engine: scripts load, play and stream sounds and
// follow their handles, with the dummy audio device and with none at all
// (the game then runs silent after one warning).
#include <gtest/gtest.h>

#include "fixture_run.h"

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
        EXPECT_NE(out.find("finished true true\n"), std::string::npos) << out;
        const std::string err = run.err();
        const bool warned = err.find("WARNING: couldn't start audio") != std::string::npos;
        EXPECT_EQ(warned, c.warns) << err;
    }
}
