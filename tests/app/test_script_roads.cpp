// Roads a script once had into freed memory, a stopped game or values the
// GL and the C++ run time cannot take, run in the real executable (the
// sanitizer build runs the same fixtures): things queued for drawing and
// let go of while the frame is built, failing metamethods on tables handed
// to the engine, and numbers and calls that used to end the game.
#include "support/fixture_run.h"

namespace {

// The text after "<name>: " on its line of `out`, or a note that it is
// missing.
std::string result_of(const std::string& out, const std::string& name) {
    // The first place "NAME: " occurs anywhere in `out` is taken, so each case name must not also
    // appear, followed by ": ", earlier in the output. For out "a: ok\n" and name "a": at is 0,
    // from is 3, the newline is at 5, and "ok" is returned.
    const std::string line = name + ": ";
    const size_t at = out.find(line);
    // A missing line yields a note rather than an empty string, so the note shows up in the
    // failure message that names the case.
    if (at == std::string::npos) return "(no line for " + name + ")";
    const size_t from = at + line.size();
    // On the last line with no newline, find gives npos and substr clamps the length, so the rest
    // of the output is returned.
    return out.substr(from, out.find('\n', from) - from);
}

struct Case {
    const char* name;
    // Matched with find, so "ok" also passes for "ok 1000"; only the presence of this text is
    // checked, not the whole result.
    const char* result;  // a part of what the case prints
};

// Each case is an EXPECT, not an ASSERT, so every mismatched case is reported in one run, each
// with its own result and the full output.
void expect_cases(const std::string& out, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const std::string got = result_of(out, c.name);
        EXPECT_NE(got.find(c.result), std::string::npos) << c.name << ": " << got << "\n" << out;
    }
}

// Each case queues something for drawing and then lets it go before the frame is drawn; "drawn" on
// its line shows the drawing still happened.
TEST(ScriptRoads, WhatAFrameQueuedLivesUntilItIsDrawn) {
    if (!have_display()) GTEST_SKIP() << "needs an X server";
    FixtureRun run("drawn_release");
    run_to_end(run);
    // A nonzero status ends the test here, before the output is read, so a run that stopped early
    // is not also reported as many missing lines.
    ASSERT_EQ(run.exit_code(), 0) << run.err();
    expect_cases(run.out(), {
                                {"def nil in pre_render", "drawn"},
                                {"def replaced in pre_render", "drawn"},
                                {"def nil from render override", "drawn"},
                                {"def replaced from render override", "drawn"},
                                {"mesh dropped in pre_render", "drawn"},
                                {"mesh component deleted in pre_render", "drawn"},
                                {"font dropped in pre_render", "drawn"},
                                {"map dropped in pre_render", "drawn"},
                                {"map component deleted from render override", "drawn"},
                                {"particles deleted from render override", "drawn"},
                            });
    // Checked apart from the cases: the fixture must reach its last line even if every case line
    // matched.
    EXPECT_NE(run.out().find("DONE"), std::string::npos) << run.out();
}

// The cases here hand the engine tables whose metamethods fail.
TEST(ScriptRoads, FailingMetamethodsNeverRunInsideTheEngine) {
    if (!have_display()) GTEST_SKIP() << "needs an X server";
    FixtureRun run("metamethods");
    run_to_end(run);
    ASSERT_EQ(run.exit_code(), 0) << run.err();
    const std::string out = run.out();
    // This is a check for absence: the phrase anywhere in the output means a metamethod ran inside
    // the engine, which fails the test.
    EXPECT_EQ(out.find("ran inside the engine"), std::string::npos) << out;
    expect_cases(out, {
                          {"steering params", "ok"},
                          {"brain params", "ok"},
                          {"vector", "vector expected, got an empty table"},
                          {"fixture table", "fixture field 'type': string expected"},
                          {"component table", "ok"},
                          {"sysdef table", "sysdef field 'n': number expected"},
                          {"message table", "`message' field of message-table was not set"},
                          {"mesh point", "vector expected"},
                          {"coroutine", "the coroutine fails"},
                          {"overrides ran", "true"},
                      });
}

// Each case prints the script error it got, or "ok" with a value when the engine accepted the
// value or call.
TEST(ScriptRoads, ValuesAndCallsThatEndedTheGameAreScriptErrors) {
    if (!have_display()) GTEST_SKIP() << "needs an X server";
    FixtureRun run("fatal_roads");
    run_to_end(run);
    ASSERT_EQ(run.exit_code(), 0) << run.err();
    const std::string out = run.out();
    // These fragments are shared by several cases below, so one wording change in the engine's
    // message needs one edit here.
    const char* texture_sizes = "a texture is 1 to 8192 pixels each way";
    const char* filters = "filter must be 9728 (nearest) or 9729 (linear)";
    const char* time_scale = "time_scale must be from 0 to 1000";
    // The limits are ±2^48; the stream position cases just past them, at about 5.63e14, must be
    // refused with this text.
    const char* position = "stream_sound: position must be from -281474976710656 to 281474976710656";
    // The "too wide" cases check that the refused size is echoed back, for example 8193 x 1, not
    // only the general range.
    expect_cases(out, {
                          {"texture_create filter", filters},
                          {"texture_create mipmap filter", filters},
                          {"texture_create too wide", "not 8193 x 1"},
                          {"texture_create empty", texture_sizes},
                          {"texture_init too wide", "not 2147483647 x 1"},
                          {"texture_init negative", texture_sizes},
                          {"texture_init filter", filters},
                          {"texture_init fits", "ok"},
                          {"frame_buffer_init without texture", "the framebuffer has no color_buffer"},
                          {"frame_buffer_init with texture", "ok"},
                          {"bind with negative width", "ok"},
                          {"time_scale -nan", time_scale},
                          {"time_scale inf", time_scale},
                          {"time_scale -inf", time_scale},
                          {"time_scale -1", time_scale},
                          {"time_scale 1e+308", time_scale},
                          {"time_scale 9.2233720368548e+18", time_scale},
                          {"time_scale 1001", time_scale},
                          {"time_scale fast", "ok 1000"},
                          // line_height, string_height, string_width, char_xadvance:
                          // saturated, never wrapped.
                          {"font scale -nan", "ok 0 0 0 0"},
                          {"font scale inf", "ok 2147483520 2147483647 2147483647 2147483520"},
                          {"font scale -inf", "ok -2147483520 -2147483648 0 -2147483520"},
                          {"font scale 1e+308", "ok 2147483520 2147483647 2147483647 2147483520"},
                          {"font scale -1e+308", "ok -2147483520 -2147483648 0 -2147483520"},
                          {"font scale 2147483648", "ok 2147483520 2147483647 2147483647 2147483520"},
                          {"stream position 5.6294995342131e+14", position},
                          {"stream position -5.6294995342131e+14", position},
                          {"stream position 9.2233720368548e+18", "an integer from"},
                          {"stream position -nan", "got nan"},
                          {"create_object Game", "cannot be created by scripts"},
                          {"create_object Component", "cannot build a Component from a Game"},
                          {"create_object MetaclassObject", "cannot be created by scripts"},
                          {"create_object Message", "does not name a registered type"},
                          {"create_object GO", "cannot build a GO from a Game"},
                          {"coroutine stepped while it runs", "cannot be resumed by the engine while it runs"},
                          {"new camera", "added on frame 3, first drew on frame 4"},
                      });
    // As in the other tests, DONE shows the fixture ran past every case instead of stopping at one
    // of them.
    EXPECT_NE(out.find("DONE"), std::string::npos) << out;
}

}  // namespace
