// The table of known settings, the conf.lua reader and the settings'
// section of the script reference.
#include "platform/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

#include "script/doc_table.h"
#include "script/entry.h"

// Turns resources/conf.lua into GameSettings values by way of one static table of SettingKey rows,
// each holding a member pointer to its GameSettings field. setting_store checks a Lua value
// against a row and writes it through that pointer, and push_setting reads a field back out into
// Lua. read_game_settings runs the file in a Lua state of its own, calls conf(t) with a table of
// the current values, then stores every known key through setting_store into a copy, collecting
// one warning per bad or unknown key. fill_setting_docs builds the settings' reference entries
// from the same rows, each with its default.
const char kSettingsFile[] = "resources/conf.lua";

namespace {

// Each helper sets only the member pointer for its own type and leaves the others null, so every
// reader of a SettingKey must switch on its type before using a pointer.
SettingKey boolean_key(const char* name, bool GameSettings::*field, const char* text) {
    SettingKey k{name, SettingType::Boolean, text};
    k.boolean = field;
    return k;
}
SettingKey integer_key(const char* name, int GameSettings::*field, long min, long max, const char* text) {
    SettingKey k{name, SettingType::Integer, text};
    k.integer = field;
    k.min = min;
    k.max = max;
    return k;
}
SettingKey string_key(const char* name, std::string GameSettings::*field, const char* text) {
    SettingKey k{name, SettingType::String, text};
    k.string = field;
    return k;
}
SettingKey color_key(const char* name, Color GameSettings::*field, const char* text) {
    SettingKey k{name, SettingType::Color, text};
    k.color = field;
    return k;
}
// A non-null reason is what marks a key as read at start-up only; the row itself is unchanged
// otherwise.
SettingKey startup_only(SettingKey k, const char* why) {
    k.startup_only = why;
    return k;
}

// Window sizes beyond this are no display's; the window also checks the
// display it opens on.
constexpr long kMaxWindowSide = 16384;

// These names fill the type column of the reference; the empty string comes back only for a value
// outside the enum.
const char* type_name(SettingType t) {
    switch (t) {
        case SettingType::Boolean:
            return "boolean";
        case SettingType::Integer:
            return "integer";
        case SettingType::String:
            return "string";
        case SettingType::Color:
            return "color";
    }
    return "";
}

// What a script value looks like in a message: its type, and the value
// itself when it is short.
std::string describe(lua_State* L, int index) {
    // 64 bytes hold any %.14g number, so 0.5 gives "0.5" and 1e300 gives "1e+300"; strings over 40
    // bytes become "a long string", and other types give their Lua type name, such as "nil".
    char buffer[64];
    switch (lua_type(L, index)) {
        case LUA_TNUMBER:
            snprintf(buffer, sizeof buffer, "%.14g", lua_tonumber(L, index));
            return buffer;
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) ? "true" : "false";
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, index, &n);
            if (n > 40) return "a long string";
            return "\"" + std::string(s, n) + "\"";
        }
        default:
            return lua_typename(L, lua_type(L, index));
    }
}

}  // namespace

const std::vector<SettingKey>& setting_keys() {
    // A function-local static is built on the first call and never moves, so the pointers
    // find_setting_key returns stay valid for the whole run; the row order here is the reference's
    // order and the order of the reader's warnings.
    static const std::vector<SettingKey> keys = {
        string_key("title", &GameSettings::title, "The window's title."),
        integer_key("width", &GameSettings::width, 1, kMaxWindowSide,
                    "The window's width in pixels, at most the display's (ignored when fullscreen)."),
        integer_key("height", &GameSettings::height, 1, kMaxWindowSide,
                    "The window's height in pixels, at most the display's (ignored when fullscreen)."),
        boolean_key("fullscreen", &GameSettings::fullscreen,
                    "Fills the whole display at the display's own size (no mode change)."),
        boolean_key("resizable", &GameSettings::resizable,
                    "The player may resize the window; `game:set_resizebinding` hears of it and the "
                    "stage cameras follow."),
        boolean_key("vsync", &GameSettings::vsync,
                    "Waits for the display's refresh at each frame (adaptive where the driver has it); "
                    "where the driver cannot, frames come as fast as they are drawn, up to `fps_max`."),
        color_key("clear_color", &GameSettings::clear_color,
                  "The colour each frame starts from, `{r, g, b}` or `{r, g, b, a}`, each 0 to 1."),
        integer_key("fps_max", &GameSettings::fps_max, 0, 1000,
                    "At most this many frames a second: the engine sleeps the rest of a frame. 0 for "
                    "no cap. The world's stepping does not change."),
        startup_only(integer_key("max_frame_steps", &GameSettings::max_frame_steps, 1, 1000000,
                                 "At most this many 5 ms update steps a frame (`game.max_frame_steps`, "
                                 "`--max-frame-steps`): time past them is dropped, so an overloaded game "
                                 "slows down instead of taking ever longer frames."),
                     "read at start-up only; set game.max_frame_steps instead"),
        startup_only(boolean_key("stats", &GameSettings::stats,
                                 "Shows the statistics overlay from the start (F3 toggles it, as does "
                                 "`game:show_stats()`)."),
                     "read at start-up only; call game:show_stats() instead"),
        startup_only(string_key("identity", &GameSettings::identity,
                                "The name of the game's save folder (`game:save_dir()`): letters, digits, "
                                "`-`, `_` and `.`, not starting with a dot; empty for the game folder's "
                                "name."),
                     "read at start-up only"),
    };
    return keys;
}

// Linear search with exact, case-sensitive matching; an unknown name gives nullptr.
const SettingKey* find_setting_key(const char* name) {
    for (const SettingKey& k : setting_keys())
        if (strcmp(k.name, name) == 0) return &k;
    return nullptr;
}

GameSettings& game_settings() {
    // Holds the compiled-in defaults until a caller assigns to it.
    static GameSettings settings;
    return settings;
}

std::string setting_default_text(const SettingKey& key) {
    // A default-constructed GameSettings, not game_settings(), so the text stays the compiled-in
    // default after the game changes its settings; the default clear colour prints as "{0.941,
    // 0.941, 0.882, 1}".
    static const GameSettings defaults;
    char buffer[96];
    switch (key.type) {
        case SettingType::Boolean:
            return defaults.*key.boolean ? "true" : "false";
        case SettingType::Integer:
            return std::to_string(defaults.*key.integer);
        case SettingType::String:
            return "\"" + defaults.*key.string + "\"";
        case SettingType::Color: {
            const Color& c = defaults.*key.color;
            snprintf(buffer, sizeof buffer, "{%.3g, %.3g, %.3g, %.3g}", c.r, c.g, c.b, c.a);
            return buffer;
        }
    }
    return "";
}

std::string setting_store(lua_State* L, int index, const SettingKey& key, GameSettings* out) {
    // Made absolute because the colour case pushes table elements, which would shift a negative
    // index.
    index = lua_absindex(L, index);
    switch (key.type) {
        case SettingType::Boolean:
            if (!lua_isboolean(L, index)) return "expected true or false, got " + describe(L, index);
            out->*key.boolean = lua_toboolean(L, index) != 0;
            return "";
        case SettingType::Integer: {
            // A non-number becomes NaN, and every comparison with NaN is false, so the range test
            // below rejects it along with a NaN from the script.
            const double v = lua_type(L, index) == LUA_TNUMBER ? lua_tonumber(L, index) : NAN;
            // The floor test rejects fractions: width = 2.5 fails, and width = 0 fails the range
            // with "expected a whole number from 1 to 16384, got 0".
            if (!(v >= double(key.min) && v <= double(key.max)) || v != std::floor(v))
                return "expected a whole number from " + std::to_string(key.min) + " to " +
                       std::to_string(key.max) + ", got " + describe(L, index);
            out->*key.integer = int(v);
            return "";
        }
        case SettingType::String: {
            // Only true strings pass; a number is not turned into text here.
            if (lua_type(L, index) != LUA_TSTRING) return "expected a string, got " + describe(L, index);
            size_t n = 0;
            const char* s = lua_tolstring(L, index, &n);
            out->*key.string = std::string(s, n);
            return "";
        }
        case SettingType::Color: {
            const char* expected = "expected {r, g, b} or {r, g, b, a} with numbers from 0 to 1, got ";
            if (!lua_istable(L, index)) return expected + describe(L, index);
            // Three channels leave alpha at 1; any other length fails before the field is touched.
            const size_t n = lua_rawlen(L, index);
            if (n != 3 && n != 4) return expected + ("a table of " + std::to_string(n));
            float channels[4] = {0, 0, 0, 1};
            for (size_t i = 0; i < n; ++i) {
                lua_rawgeti(L, index, int(i + 1));
                const double v = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : NAN;
                // Described before the pop, since the value is gone from the stack afterwards; a 2
                // as third channel reads "... got 2 at 3".
                std::string got = describe(L, -1);
                lua_pop(L, 1);
                if (!(v >= 0.0 && v <= 1.0)) return expected + got + " at " + std::to_string(i + 1);
                channels[i] = float(v);
            }
            // Every case writes its field only after all checks pass, so a failed key leaves the
            // field with the value it had.
            out->*key.color = Color{channels[0], channels[1], channels[2], channels[3]};
            return "";
        }
    }
    return "";
}

namespace {

// Pushes the current value of `key` in `s`.
void push_setting(lua_State* L, const SettingKey& key, const GameSettings& s) {
    switch (key.type) {
        case SettingType::Boolean:
            lua_pushboolean(L, s.*key.boolean);
            break;
        case SettingType::Integer:
            lua_pushinteger(L, s.*key.integer);
            break;
        case SettingType::String:
            lua_pushlstring(L, (s.*key.string).data(), (s.*key.string).size());
            break;
        case SettingType::Color: {
            const Color& c = s.*key.color;
            // Colours always come out as four channels, so conf(t) sees alpha even when the
            // default was written with three.
            lua_createtable(L, 4, 0);
            const float channels[4] = {c.r, c.g, c.b, c.a};
            for (int i = 0; i < 4; ++i) {
                lua_pushnumber(L, channels[i]);
                lua_rawseti(L, -2, i + 1);
            }
            break;
        }
    }
}

}  // namespace

void push_settings_table(lua_State* L, const GameSettings& s) {
    // Room for one hash entry per key; the filled table is left on top of the stack.
    lua_createtable(L, 0, int(setting_keys().size()));
    for (const SettingKey& key : setting_keys()) {
        lua_pushstring(L, key.name);
        push_setting(L, key, s);
        lua_rawset(L, -3);
    }
}

void read_game_settings(const char* file, GameSettings* out, std::vector<std::string>* warnings) {
    // Opened only to tell a missing file, which is silent, from one that exists but fails, which
    // warns below.
    FILE* probe = fopen(file, "rb");
    if (!probe) return;  // no settings: every default
    fclose(probe);
    const std::string where = std::string(file) + ": ";
    lua_State* L = zs::new_state();
    luaL_openlibs(L);
    // Mode "t" accepts source text only, so a precompiled chunk fails to load; on either failure
    // the error message is on top of the stack.
    if (luaL_loadfilex(L, file, "t") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
        warnings->push_back(where + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "cannot be run") +
                            "; every setting keeps its default");
        lua_close(L);
        return;
    }
    // Read raw: the file may have given its globals a metatable.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    // Raw access to the globals, so an __index on their metatable cannot supply conf.
    lua_pushliteral(L, "conf");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_isfunction(L, -1)) {
        warnings->push_back(where + "defines no function conf(t); every setting keeps its default");
        lua_close(L);
        return;
    }
    push_settings_table(L, *out);
    // conf gets its own copy of t while the other stays below it: after the call t is alone at
    // stack index 1, which every read below uses.
    lua_pushvalue(L, -1);
    lua_insert(L, -3);  // t, conf, t
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        warnings->push_back(where + "conf(t) failed: " +
                            (lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)") +
                            "; every setting keeps its default");
        lua_close(L);
        return;
    }
    // The known keys in the table's order, then whatever else conf(t)
    // left in t, sorted, so the warnings come in the same order every run.
    GameSettings read = *out;
    for (const SettingKey& key : setting_keys()) {
        lua_pushstring(L, key.name);
        // Raw reads, so a metatable conf(t) gave t cannot invent values.
        lua_rawget(L, 1);
        std::string problem = setting_store(L, -1, key, &read);
        if (!problem.empty())
            warnings->push_back(where + key.name + ": " + problem + "; using the default " +
                                setting_default_text(key));
        lua_pop(L, 1);
    }
    std::vector<std::string> unknown;
    lua_pushnil(L);
    // lua_next needs the key left unchanged between steps, hence the value is popped and any
    // conversion works on a copy.
    while (lua_next(L, 1)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) != LUA_TSTRING) {
            lua_pushvalue(L, -1);
            unknown.push_back("a key that is not a name: " + describe(L, -1));
            lua_pop(L, 1);
        } else if (!find_setting_key(lua_tostring(L, -1))) {
            unknown.push_back(std::string(lua_tostring(L, -1)) + ": not a setting (misspelt?); ignored");
        }
    }
    // Hash order is not fixed, so sorting keeps the unknown-key warnings in one order every run.
    std::sort(unknown.begin(), unknown.end());
    for (const std::string& u : unknown) warnings->push_back(where + u);
    lua_close(L);
    *out = read;
}

namespace {

void fill_setting_docs(std::vector<zs::DocEntry>& out) {
    // The entries' texts live as long as the program: the reference reads
    // them whenever it is printed.
    static std::deque<std::string> texts;
    // Built once: the deque keeps each string in place as more are added, so the c_str pointers
    // handed out stay valid for the program's life.
    if (texts.empty())
        for (const SettingKey& k : setting_keys())
            texts.push_back(std::string(k.text) + " Default: " + setting_default_text(k) + ".");
    size_t i = 0;
    // The index walks the texts in step with the keys, which holds because both come from the same
    // table in the same order, such as "The window's width ... Default: 1280."
    for (const SettingKey& k : setting_keys()) out.push_back({k.name, type_name(k.type), texts[i++].c_str()});
}

// A namespace-scope object built at static initialisation; setting_keys builds its table on first
// use, so the rows exist whenever fill_setting_docs is called.
const zs::DocTable setting_docs(
    "settings", "Game and worlds", "Settings (resources/conf.lua)",
    "What `resources/conf.lua` may set before the window opens. The file runs in a script state "
    "of its own, before the game's, and defines `function conf(t)`: `t` holds every setting at "
    "its default, and conf changes the ones it wants (`t.title = \"Pong\"; t.width = 800`). A "
    "bad value or an unknown key prints a warning naming the file and the key, and that key "
    "keeps its default. A game without the file gets every default. `game:window()` reads the "
    "settings in force, `game:set_window{...}` changes some while the game runs.",
    &fill_setting_docs);

}  // namespace
