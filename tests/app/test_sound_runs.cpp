// Sound in the running engine: scripts load, play and stream sounds and
// follow their handles, with the dummy audio device and with none at all
// (the game then runs silent after one warning).
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
        // Values that can never work are script errors naming the value.
        for (const char* why :
             {"bad 1: false resources/init.lua:24: AudioHandle.volume must be a number from 0 to 8, got nan",
              "bad 2: false resources/init.lua:25: AudioHandle.pan must be a number from -1 to 1, got 2",
              "bad 3: false resources/init.lua:26: AudioHandle.pitch must be a number from 0.0625 to 16, got inf",
              "bad 4: false resources/init.lua:27: AudioHandle.pitch must be a number from 0.0625 to 16, got 0",
              "bad 5: false resources/init.lua:28: fade's seconds must be a number from 0 to 3600, got -1",
              "bad 6: false resources/init.lua:29: AudioHandle.looping takes a boolean, got number",
              "bad 7: false resources/init.lua:30: play_sound's volume must be a number from 0 to 8, got -1",
              "bad 8: false resources/init.lua:31: play_sound's pitch must be a number from 0.0625 to 16, got nan",
              "bad 9: false resources/init.lua:32: play_sound: unknown option `loud'",
              "bad 10: false resources/init.lua:33: play_sound's looping must be a boolean, got string",
              "bad 11: false resources/init.lua:34: stream_sound's pan must be a number from -1 to 1, got 1.5",
              "bad 12: false resources/init.lua:35: set_sound_volume's volume must be a number from 0 to 8, got inf",
              "after bad values: 1 0 1 false\n", "options 0.5 -0.5 1.5 true\n", "group volumes 0.25 1\n",
              "stopped playing false\n", "finished handles: false false\n"})
            EXPECT_NE(out.find(why), std::string::npos) << why << "\n" << out;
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

namespace {

// The stream the disk driver wrote: signed 16-bit little-endian stereo.
std::vector<int> read_stream(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<short>(static_cast<unsigned char>(bytes[2 * i]) |
                                  (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return v;
}

struct Written {
    std::vector<int> stream;
    long start = -1;  // index in the file of the sound's first value
    long ended = -1;  // the sound's end after its start, as the script saw it
    std::string out, err;
};

// Runs the sound_controls fixture for one case through SDL's disk driver.
Written run_sound_case(const char* name) {
    FixtureRun run("sound_controls");
    const fs::path file = run.dir / "stream.raw";
    run.env = {{"SDL_AUDIODRIVER", "disk"},
               {"SDL_DISKAUDIOFILE", file.string()},
               // About real time (a block is 93 ms): the mixer never runs
               // ahead between the script reading the position and its
               // sound reaching the play list, so no sound starts late.
               {"SDL_DISKAUDIODELAY", "100"},
               {"ZINDER_SOUND_CASE", name}};
    run_to_end(run);
    Written w;
    w.out = run.out();
    w.err = run.err();
    EXPECT_EQ(run.exit_code(), 0) << w.out << w.err;
    w.stream = read_stream(file);
    long first = -1;
    for (size_t i = 0; i < w.stream.size() && first < 0; ++i)
        if (w.stream[i] != 0) first = static_cast<long>(i);
    const size_t at = w.out.find("ended ");
    if (at != std::string::npos) w.ended = std::stol(w.out.substr(at + 6));
    // SDL may write whole blocks (8,192 values) of silence of its own
    // before the first mixed one; the sound's first values may round to 0.
    // So the sound starts at its stream position plus those blocks.
    const size_t s = w.out.find("start ");
    if (first >= 0 && s != std::string::npos) {
        const long position = std::stol(w.out.substr(s + 6));
        w.start = position + (first - position) / 8192 * 8192;
    }
    return w;
}

int peak(const std::vector<int>& v, long from, long to, int side) {
    int most = 0;
    for (long i = from + side; i < to && i < static_cast<long>(v.size()); i += 2) most = std::max(most, std::abs(v[i]));
    return most;
}

}  // namespace

// Every control of a sound, in the stream the engine wrote: the plain
// sound gives the values the others are checked against.
TEST(SoundRuns, EachControlShowsInTheWrittenStream) {
    REQUIRE_DISPLAY();
    constexpr long kPass = 2 * 11025;  // stream samples of one pass of the sound
    const Written plain = run_sound_case("plain");
    ASSERT_GE(plain.start, 0) << plain.out << plain.err;
    ASSERT_EQ(plain.ended, kPass) << plain.out;
    const std::vector<int> ref(plain.stream.begin() + plain.start, plain.stream.begin() + plain.start + kPass);
    for (long i = 0; i < kPass; i += 2) ASSERT_EQ(ref[i], ref[i + 1]) << "a mono sound is centred, at " << i;
    for (long i = plain.start + kPass; i < plain.start + kPass + 400; ++i) ASSERT_EQ(plain.stream[i], 0) << i;

    struct Case {
        const char* name;
        float left, right;  // gains on the plain values
        enum Check { kGains, kRepeats, kPitch, kStop, kFade } check;
    };
    const float edge = static_cast<float>(M_SQRT2);  // equal power, hard to one side
    const Case cases[] = {
        {"volume", 0.5f, 0.5f, Case::kGains},
        {"pan", edge, 0.0f, Case::kGains},
        {"groups", 0.25f, 0.25f, Case::kGains},  // master 0.5 × effects 0.5
        {"named_group", 0.25f, 0.25f, Case::kGains},
        {"looping", 1.0f, 1.0f, Case::kRepeats},
        {"stream_looping", 0.8f, 0.8f, Case::kRepeats},
        {"pitch", 1.0f, 1.0f, Case::kPitch},
        {"stop", 1.0f, 1.0f, Case::kStop},
        {"fade", 1.0f, 1.0f, Case::kFade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Written w = run_sound_case(c.name);
        ASSERT_GE(w.start, 0) << w.out << w.err;
        const std::vector<int>& s = w.stream;
        const long start = w.start;
        std::vector<int> expected(kPass);
        for (long i = 0; i < kPass; ++i)
            expected[i] = static_cast<int32_t>(static_cast<float>(ref[i]) * (i % 2 ? c.right : c.left));
        const long passes = c.check == Case::kRepeats ? 3 : 1;
        switch (c.check) {
            case Case::kGains:
            case Case::kRepeats:
                ASSERT_GE(static_cast<long>(s.size()), start + passes * kPass + 400);
                for (long p = 0; p < passes; ++p)
                    for (long i = 0; i < kPass; ++i)
                        ASSERT_EQ(s[start + p * kPass + i], expected[i]) << "pass " << p << ", value " << i;
                if (c.check == Case::kGains) {
                    EXPECT_EQ(w.ended, kPass) << w.out;
                    for (long i = start + kPass; i < start + kPass + 400; ++i) ASSERT_EQ(s[i], 0) << i;
                }
                break;
            case Case::kPitch: {
                // Twice the rate: half the length, 882 Hz (a period of 50 frames).
                EXPECT_EQ(w.ended, kPass / 2 + 1) << w.out;
                for (long i = start + kPass / 2 + 2; i < start + kPass; ++i) ASSERT_EQ(s[i], 0) << i;
                std::vector<long> crossings;
                for (long f = 1; f < kPass / 4; ++f)
                    if (s[start + 2 * (f - 1)] < 0 && s[start + 2 * f] >= 0) crossings.push_back(f);
                ASSERT_GT(crossings.size(), 50u);
                const double period = double(crossings.back() - crossings.front()) / double(crossings.size() - 1);
                EXPECT_NEAR(period, 50.0, 0.5);
                break;
            }
            case Case::kStop: {
                // It looped at least past the point the script stopped it,
                // then ended after a short fade, and silence followed.
                ASSERT_GT(w.ended, kPass + kPass / 2) << w.out;
                const long end = start + w.ended;
                ASSERT_GT(static_cast<long>(s.size()), end + 2000);
                for (long i = 0; i < kPass; ++i) ASSERT_EQ(s[start + i], expected[i]) << i;
                for (long i = end; i < end + 2000; ++i) ASSERT_EQ(s[i], 0) << i;
                EXPECT_LT(peak(s, end - 128, end, 0), peak(s, end - 1200, end - 600, 0) / 3) << "a fade, not a cut";
                break;
            }
            case Case::kFade: {
                // 0.1 s to silence: the peak of each 10 ms window (in its
                // first 100 frames, a period) falls by a tenth of the sound's.
                const long window = 2 * 441;
                for (int k = 1; k < 10; ++k) {
                    const int full = peak(ref, k * window, (k + 1) * window, 0);
                    const int p = peak(s, start + k * window, start + (k + 1) * window, 0);
                    EXPECT_NEAR(p, full * (1.0 - k / 10.0), full * 0.03) << "window " << k;
                }
                for (long i = start + 10 * window + 100; i < start + 2 * kPass; ++i) ASSERT_EQ(s[i], 0) << i;
                break;
            }
        }
    }
}
