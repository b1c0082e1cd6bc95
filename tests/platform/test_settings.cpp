// Game settings read from a conf.lua: good values taken, every bad one
// reported with the file and the key while its default stands, and a
// missing file leaving every default.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/settings.h"

namespace {

namespace fs = std::filesystem;

// Read holds everything one read_game_settings call produces, the settings it fills and the
// warnings it appends, so that each case can check both.
struct Read {
    GameSettings settings;
    std::vector<std::string> warnings;
    // Joins the warnings one per line. It serves as failure text, and it lets "no warnings" be
    // checked as equality with the empty string.
    std::string all_warnings() const {
        std::string all;
        for (const std::string& w : warnings) all += w + "\n";
        return all;
    }
};

// Writes the text to a temporary file whose name carries the process id, reads it, then deletes
// it. The file name contains "conf_test_" and ends in ".lua", which the warning checks below look
// for.
Read read_conf(const std::string& text) {
    const fs::path file = fs::temp_directory_path() / ("conf_test_" + std::to_string(getpid()) + ".lua");
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
    // file before read_game_settings opens it.
    std::ofstream(file) << text;
    Read r;
    read_game_settings(file.c_str(), &r.settings, &r.warnings);
    fs::remove(file);
    return r;
}

// The assert inside conf checks that t arrives pre-filled with the defaults. If it does not, conf
// fails, a warning is produced, and the empty-warnings check below catches it.
TEST(Settings, AFileThatSetsEveryKeyGetsThemAll) {
    const Read r = read_conf(
        "function conf(t)\n"
        "  assert(t.width == 1280 and t.height == 720 and t.vsync == true, 'defaults come in t')\n"
        "  t.title = 'Pong'; t.width = 800; t.height = 600; t.fullscreen = true\n"
        "  t.resizable = true; t.vsync = false; t.clear_color = {0, 0.5, 1}; t.fps_max = 60\n"
        "  t.max_frame_steps = 4; t.stats = true; t.identity = 'pong-2'\n"
        "end\n");
    EXPECT_EQ(r.all_warnings(), "");
    const GameSettings& s = r.settings;
    EXPECT_EQ(s.title, "Pong");
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_TRUE(s.resizable);
    EXPECT_FALSE(s.vsync);
    // {0, 0.5, 1} fills r, g and b in order, so g is the second value, 0.5.
    EXPECT_EQ(s.clear_color.g, 0.5f);
    EXPECT_EQ(s.clear_color.a, 1.0f) << "alpha defaults to opaque";
    EXPECT_EQ(s.fps_max, 60);
    EXPECT_EQ(s.max_frame_steps, 4);
    EXPECT_TRUE(s.stats);
    EXPECT_EQ(s.identity, "pong-2");
}

// Each bad value is one warning naming the file and the key; the key keeps
// its default and the good keys beside it are taken.
TEST(Settings, BadValuesAndUnknownKeysKeepTheirDefaults) {
    // line is the Lua statement under test; warning is the text expected right after the file
    // name.
    struct Case {
        const char* line;
        const char* warning;  // after "<file>: "
    };
    const Case cases[] = {
        {"t.width = 'wide'", "width: expected a whole number from 1 to 16384, got \"wide\"; using the default 1280"},
        {"t.width = 0", "width: expected a whole number from 1 to 16384, got 0"},
        {"t.height = 100000", "height: expected a whole number from 1 to 16384, got 100000"},
        {"t.height = 700.5", "height: expected a whole number"},
        {"t.width = 0/0", "width: expected a whole number"},
        {"t.fps_max = -1", "fps_max: expected a whole number from 0 to 1000, got -1; using the default 0"},
        {"t.vsync = 1", "vsync: expected true or false, got 1; using the default true"},
        {"t.title = {}", "title: expected a string, got table; using the default \"ZQL\""},
        {"t.clear_color = {1, 0}", "clear_color: expected {r, g, b} or {r, g, b, a}"},
        {"t.clear_color = {1, 0, 2}", "clear_color: expected {r, g, b} or {r, g, b, a} with numbers from 0 to 1, got 2 at 3"},
        {"t.max_frame_steps = 0", "max_frame_steps: expected a whole number from 1 to 1000000, got 0; using the default 20"},
        {"t.widht = 800", "widht: not a setting (misspelt?); ignored"},
        {"t[1] = 800", "a key that is not a name: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Every script first sets title to the good value 'kept', so each case also shows that a
        // good key beside a bad one is still taken.
        const Read r = read_conf(std::string("function conf(t)\n  t.title = 'kept'\n  ") + c.line + "\nend\n");
        // ASSERT rather than EXPECT, because the checks that follow index warnings[0].
        ASSERT_EQ(r.warnings.size(), 1u) << r.all_warnings();
        EXPECT_NE(r.warnings[0].find("conf_test_"), std::string::npos) << "names the file: " << r.warnings[0];
        // Looking for ".lua: " followed by the message pins the message directly after the file
        // name.
        EXPECT_NE(r.warnings[0].find(std::string(".lua: ") + c.warning), std::string::npos) << r.warnings[0];
        const GameSettings defaults;
        // Only the title case assigns a table after 'kept'. The table is read once conf has
        // finished, so title then holds {}, which is rejected, and the default stands instead of
        // 'kept'.
        if (std::string(c.line).find("title") == std::string::npos) {
            EXPECT_EQ(r.settings.title, "kept");
        } else {
            EXPECT_EQ(r.settings.title, defaults.title);
        }
        // None of the cases sets a good value for these keys, so every one of them must still hold
        // its default.
        EXPECT_EQ(r.settings.width, defaults.width);
        EXPECT_EQ(r.settings.height, defaults.height);
        EXPECT_EQ(r.settings.fps_max, defaults.fps_max);
        EXPECT_EQ(r.settings.vsync, defaults.vsync);
        EXPECT_EQ(r.settings.clear_color.r, defaults.clear_color.r);
    }
}

// A file that cannot run, or runs without a conf function, leaves every
// default and says why; no file at all says nothing.
TEST(Settings, AFileThatFailsKeepsEveryDefault) {
    struct Case {
        const char* text;
        const char* warning;
    };
    // The two conf(t) failure cases set width to 800 before failing, and the width check below
    // shows that nothing set before a failure is taken.
    const Case cases[] = {
        {"function conf(t) t.width = 800", "'end' expected"},
        {"error('boom')", "boom; every setting keeps its default"},
        {"conf = 3", "defines no function conf(t); every setting keeps its default"},
        {"function conf(t) t.width = 800; error('late') end", "conf(t) failed: "},
        {"setmetatable(_G, {__index = function() error('no globals') end})\n"
         "function conf(t) t.width = 800; t.nope.x = 1 end",
         "conf(t) failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Read r = read_conf(c.text);
        ASSERT_EQ(r.warnings.size(), 1u) << r.all_warnings();
        EXPECT_NE(r.warnings[0].find(c.warning), std::string::npos) << r.warnings[0];
        // Width alone is checked because every script that reaches conf tries to change it.
        EXPECT_EQ(r.settings.width, GameSettings().width);
    }
    // A path that does not exist gives no warning and leaves the defaults in place.
    Read none;
    read_game_settings("no/such/conf.lua", &none.settings, &none.warnings);
    EXPECT_TRUE(none.warnings.empty());
    EXPECT_EQ(none.settings.title, GameSettings().title);
}

// Every key has a description and a default the reference can print.
TEST(Settings, EveryKeyIsDescribed) {
    // Comparing addresses in find_setting_key(k.name) == &k shows that the lookup returns the
    // table's own entry for each name.
    for (const SettingKey& k : setting_keys()) {
        SCOPED_TRACE(k.name);
        EXPECT_GT(strlen(k.text), 10u);
        EXPECT_FALSE(setting_default_text(k).empty());
        EXPECT_EQ(find_setting_key(k.name), &k);
    }
    EXPECT_EQ(find_setting_key("nope"), nullptr);
}

}  // namespace
