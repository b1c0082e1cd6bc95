// Game settings: what a game asks of its window and frame pacing, read from
// the game's resources/conf.lua before the window opens. The file runs in a
// Lua state of its own (closed again before the game's scripts start) and
// defines a global function conf(t); t holds every setting at its default,
// and whatever conf leaves in it is checked against the table of known keys
// below. A bad value (wrong type, out of range) or an unknown key is
// reported on standard error with the file and the key, and that key keeps
// its default; a game without conf.lua gets every default, which is the
// window and pacing the engine has always had.
//
// Adding a setting: a field in GameSettings with its default, and one row
// in kSettingKeys (settings.cpp) with its type, range and one-line
// description; the reader, the script reference and game:window() pick it
// up from there.
#pragma once

#include <string>
#include <vector>

#include "core/color.h"

struct GameSettings {
    std::string title = "ZQL";
    int width = 1280;   // window pixels; the drawable's size once the window is open
    int height = 720;
    bool fullscreen = false;  // desktop-size fullscreen
    bool resizable = false;
    bool vsync = true;  // synchronise buffer swaps with the display where the driver allows
    Color clear_color = {240.0f / 255.0f, 240.0f / 255.0f, 225.0f / 255.0f, 1.0f};
    int fps_max = 0;  // frames a second at most; 0 for no cap
    int max_frame_steps = 20;  // 5 ms update steps one frame may take at most
    bool stats = false;        // the statistics overlay shown from the start
    std::string identity;      // the save folder's name; empty: the game folder's name
};

enum class SettingType { Boolean, Integer, String, Color };

// One known key: where its value lives in GameSettings and what it accepts.
struct SettingKey {
    const char* name;
    SettingType type;
    const char* text;  // one line for the reference
    bool GameSettings::*boolean = nullptr;
    int GameSettings::*integer = nullptr;
    std::string GameSettings::*string = nullptr;
    Color GameSettings::*color = nullptr;
    long min = 0;  // integer range, inclusive
    long max = 0;
    // Set for a key read at start-up only: why set_window refuses it, and
    // what changes it while the game runs.
    const char* startup_only = nullptr;
};

// Every known key, in the order the reference lists them.
const std::vector<SettingKey>& setting_keys();
const SettingKey* find_setting_key(const char* name);

// The settings in force: the defaults until read_game_settings ran, then
// what the game asked for; the window keeps width and height at the
// drawable's real size.
GameSettings& game_settings();

// The file a game's settings come from, relative to the game folder.
extern const char kSettingsFile[];

// Reads `file` (absent: nothing to do) into `out`, which holds the
// defaults to keep for keys that are missing or bad. Every problem is one
// line in `warnings`, naming the file and the key.
void read_game_settings(const char* file, GameSettings* out, std::vector<std::string>* warnings);

// The default of a key as the reference prints it ("1280", "true", "{0.94, 0.94, 0.88, 1}").
std::string setting_default_text(const SettingKey& key);

// Checks a value at `index` of `L` for `key`; on success stores it in
// `out`, otherwise returns what was wrong ("expected ..., got ..."). Used by
// the reader and by the script's set_window.
struct lua_State;
std::string setting_store(lua_State* L, int index, const SettingKey& key, GameSettings* out);
// Pushes a table of every key with its value in `s`.
void push_settings_table(lua_State* L, const GameSettings& s);
