// The game's tools for its makers: figures of the running engine
// (game:stats() and the statistics overlay), screenshots taken at the end of
// the frame, and the game's own folder for saved files.
#include <cctype>
#include <malloc.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <filesystem>
#include <vector>

#include "core/color.h"
#include "core/frame_stats.h"
#include "core/renderer.h"
#include "core/script_error.h"
#include "core/zinder.h"
#include "render/debug_text.h"
#include "render/screenshot.h"
#include "script/doc_table.h"
#include "script/entry.h"
#include "platform/settings.h"
#include "world/game.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

// ---- figures --------------------------------------------------------------------

double live_game_objects() {
    // Reads 0 when there is no game, since counters can be read before start-up or after teardown;
    // otherwise it sums the game-object count of every world in the game's list.
    double n = 0;
    if (game)
        for (DLLNode_* w = game->worlds.head; w; w = w->next) n += double(Link_<World>::of(w)->gos.count());
    return n;
}

double live_components() {
    double n = 0;
    if (game)
        for (DLLNode_* w = game->worlds.head; w; w = w->next)
            n += double(Link_<World>::of(w)->components.count());
    return n;
}

double physics_bodies() {
    double n = 0;
    if (game)
        for (DLLNode_* w = game->worlds.head; w; w = w->next) n += Link_<World>::of(w)->physics.GetBodyCount();
    return n;
}

double script_memory() {
    // LUA_GCCOUNT gives whole kilobytes and LUA_GCCOUNTB the bytes left over, so 3 KB and 200 B
    // give 3 × 1024 + 200 = 3272 bytes.
    if (!game || !game->lua) return 0;
    return double(lua_gc(game->lua, LUA_GCCOUNT, 0)) * 1024.0 + double(lua_gc(game->lua, LUA_GCCOUNTB, 0));
}

double heap_in_use() {
    // glibc's uordblks counts bytes handed out from the arenas and hblkhd the bytes in separately
    // mapped blocks; their sum is the heap in use.
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// Registered once, before the first frame: the counters the world layer
// knows how to count.
[[maybe_unused]] const bool counters_registered = [] {
    // These counters follow the eight fixed figures in the overlay and in stats(), in the order
    // they are registered here.
    frame_stats_add_counter("game_objects", live_game_objects);
    frame_stats_add_counter("components", live_components);
    frame_stats_add_counter("bodies", physics_bodies);
    frame_stats_add_counter("script_memory", script_memory);
    frame_stats_add_counter("heap", heap_in_use);
    return true;
}();

const zs::DocTable stats_keys(
    "stats", "Game and worlds", "Statistics keys",
    "The table `game:stats()` returns, and what the statistics overlay shows (toggled with F3, or "
    "from the start with `zinder --stats`). Times are of the last whole frame.",
    {{"fps", "number", "Frames per second over about the last second."},
     {"frame_ms", "number", "Milliseconds from the start of the last frame to the start of the next."},
     {"update_ms", "number", "Milliseconds of the game update: scripts, worlds and the render pass they ran."},
     {"script_ms", "number", "`update_ms` less `render_ms`: scripts, physics and the worlds' own work."},
     {"render_ms", "number", "Milliseconds spent drawing the worlds (inside the update)."},
     {"swap_ms", "number", "Milliseconds of the end of the frame: overlays and the buffer swap."},
     {"sprites", "integer", "Sprites drawn in the last frame."},
     {"draw_calls", "integer", "GL draw calls in the last frame."},
     {"game_objects", "integer", "Game objects alive in all worlds."},
     {"components", "integer", "Components alive and initialised in all worlds."},
     {"bodies", "integer", "Physics bodies in all worlds (every game object has one)."},
     {"particles", "integer", "Particles alive in all particle systems."},
     {"script_memory", "integer", "Bytes the script state holds."},
     {"heap", "integer", "Bytes of the engine's heap in use (the C library's allocator)."}});

// The figures, in the order the overlay lists them; each reader is cheap
// and allocates nothing.
struct Figure {
    const char* name;
    double value;
};

// Fills `out` with the eight fixed figures first, then each registered counter, stopping at
// `capacity`, and returns how many it wrote.
int collect_figures(Figure* out, int capacity) {
    const FrameFigures& f = frame_stats_last();
    // script_ms is clamped at 0 when render time exceeds update time: an update of 3.0 ms with 3.2
    // ms of rendering gives 0, not -0.2.
    const Figure fixed[] = {{"fps", frame_stats_fps()},
                            {"frame_ms", f.frame_ms},
                            {"update_ms", f.update_ms},
                            {"script_ms", f.update_ms - f.render_ms > 0 ? f.update_ms - f.render_ms : 0},
                            {"render_ms", f.render_ms},
                            {"swap_ms", f.swap_ms},
                            {"sprites", double(f.sprites)},
                            {"draw_calls", double(f.draw_calls)}};
    int n = 0;
    for (const Figure& figure : fixed)
        if (n < capacity) out[n++] = figure;
    for (size_t i = 0; i < frame_stats_counter_count() && n < capacity; ++i)
        out[n++] = Figure{frame_stats_counter_name(i), frame_stats_counter_value(i)};
    return n;
}

// ---- the overlay ------------------------------------------------------------------

bool overlay_shown = false;
// F3's state at the previous frame's end, so a press is seen only on its transition from up to
// down.
bool toggle_key_down = false;
// Written by format_overlay during the frame and read by draw_overlay when the renderer runs its
// queue.
char overlay_text[1024];

// Runs from the renderer's queue; without debug text ready it draws nothing. The loop sizes the
// panel: "fps 60\nheap 1" gives 2 lines, the widest 6 cells.
void draw_overlay(void* renderer_arg) {
    Renderer* r = static_cast<Renderer*>(renderer_arg);
    if (!debug_text_ready()) return;
    debug_text_begin(int(r->width), int(r->height));
    int lines = 1, widest = 0, column = 0;
    for (const char* p = overlay_text; *p; ++p) {
        if (*p == '\n') {
            ++lines;
            column = 0;
        } else if (++column > widest) {
            widest = column;
        }
    }
    // The top-right corner: games keep their own lines at the top left.
    const float cw = float(debug_text_cell_width()), ch = float(debug_text_cell_height());
    // The panel's right edge sits 4 px from the window's right edge, with 6 px of padding on
    // either side of the text.
    const float panel_w = cw * float(widest) + 12, left = float(r->width) - 4 - panel_w;
    debug_text_panel(left, 4, panel_w, ch * float(lines) + 8, Color{0, 0, 0, 0.7f});
    debug_text_draw(overlay_text, left + 6, 8, 1.0f, Color{0.6f, 1.0f, 0.6f, 1.0f});
}

// One line per figure, each after the first opened by a newline, with the name padded to 13
// columns.
void format_overlay() {
    Figure figures[32];
    const int n = collect_figures(figures, 32);
    size_t used = 0;
    overlay_text[0] = 0;
    // snprintf returns the length it wanted, so once the text fills the buffer `used` reaches its
    // size and the loop ends.
    for (int i = 0; i < n && used < sizeof overlay_text; ++i) {
        const double v = figures[i].value;
        // A value equal to its truncation prints as an integer: 60.0 gives "60", 16.667 gives
        // "16.67".
        const bool whole = v == double(long(v));
        const int wrote = whole ? snprintf(overlay_text + used, sizeof overlay_text - used, "%s%-13s %ld",
                                           i ? "\n" : "", figures[i].name, long(v))
                                : snprintf(overlay_text + used, sizeof overlay_text - used, "%s%-13s %.2f",
                                           i ? "\n" : "", figures[i].name, v);
        if (wrote < 0) break;
        used += size_t(wrote);
    }
}

// ---- screenshots -------------------------------------------------------------------

// Paths asked for during this frame; written when it ends.
std::vector<std::string> pending_shots;

// Allocated as sizeof(ShotRecord) plus the path's length, so with `path[1]` the path and its NUL
// fit.
struct ShotRecord {
    Renderer* renderer;
    char path[1];  // NUL-terminated, allocated to length
};

// Runs on the renderer's queue after the frame; a failure can only be a warning on stderr. It
// frees the record finish_frame allocated.
void take_shot(void* arg) {
    ShotRecord* shot = static_cast<ShotRecord*>(arg);
    char error[512];
    if (!screenshot_write_png(shot->path, int(shot->renderer->width), int(shot->renderer->height), error,
                              sizeof error))
        fprintf(stderr, "WARNING: %s\n", error);
    free(shot);
}

}  // namespace

void stats_overlay_show(bool shown) { overlay_shown = shown; }
bool stats_overlay_shown() { return overlay_shown; }

void EngineHooks::finish_frame() {
    // F3 toggles the overlay on its press.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    // SDL may give no keyboard state; that counts as F3 up.
    const bool down = keys && keys[SDL_SCANCODE_F3];
    if (down && !toggle_key_down) overlay_shown = !overlay_shown;
    toggle_key_down = down;

    Renderer* r = ZINDER->renderer;
    // Formatted and queued here, the overlay is drawn after everything the game queued this frame.
    if (overlay_shown) {
        format_overlay();
        r->enqueue(draw_overlay, r);
    }
    // After the overlay: a screenshot shows what the window shows.
    for (const std::string& path : pending_shots) {
        ShotRecord* shot = static_cast<ShotRecord*>(malloc(sizeof(ShotRecord) + path.size()));
        // A shot whose record cannot be allocated is dropped without a word.
        if (!shot) continue;
        shot->renderer = r;
        memcpy(shot->path, path.c_str(), path.size() + 1);
        r->enqueue(take_shot, shot);
    }
    // Cleared so each requested path is written once.
    pending_shots.clear();
}

// ---- the script surface --------------------------------------------------------------

int Game::script_stats(lua_State* L, int) {
    Figure figures[32];
    const int n = collect_figures(figures, 32);
    // A table keyed by figure name; counts are pushed as Lua numbers like the times.
    lua_createtable(L, 0, n);
    for (int i = 0; i < n; ++i) {
        lua_pushstring(L, figures[i].name);
        lua_pushnumber(L, figures[i].value);
        lua_rawset(L, -3);
    }
    return 1;
}

int Game::script_show_stats(lua_State* L, int self) {
    const bool was = overlay_shown;
    // Without an argument (or with nil) the state is unchanged, so show_stats() just reports; it
    // always returns the state from before the call.
    if (!lua_isnoneornil(L, self + 1)) overlay_shown = lua_toboolean(L, self + 1) != 0;
    lua_pushboolean(L, was);
    return 1;
}

int Game::script_screenshot(lua_State* L, int self) {
    const char* path = zs::check_lstring(L, self + 1);
    // Refused now, while the script can still hear about it: a file that
    // cannot be made here would fail the same way at the end of the frame.
    FILE* probe = fopen(path, "ab");
    if (!probe) script_error("screenshot: cannot write %s: %s", path, strerror(errno));
    fclose(probe);
    // The path is copied, since the script's string need not outlive this call.
    pending_shots.emplace_back(path);
    return 0;
}

// The identity a game's save folder is named after: the `identity` of its
// settings, else its folder's name. A set identity is one plain folder name,
// so it can never lead the save folder somewhere else.
static std::string game_identity() {
    const std::string& wanted = game_settings().identity;
    if (!wanted.empty()) {
        // "my-game_2" passes; ".hidden", "a/b" or a name longer than 64 characters is refused.
        bool plain = wanted[0] != '.' && wanted.size() <= 64;
        for (char c : wanted)
            if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) plain = false;
        if (!plain)
            script_error("save_dir: the settings' identity `%s' is not a plain folder name (letters, digits, "
                         "-, _ and ., not starting with a dot, at most 64)",
                         wanted.c_str());
        return wanted;
    }
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    std::string name = ec ? std::string() : here.filename().string();
    // A working directory that cannot be read, or the root, gives "game".
    return name.empty() || name == "/" ? std::string("game") : name;
}

int Game::script_save_dir(lua_State* L, int) {
    const char* data_home = getenv("XDG_DATA_HOME");
    fs::path base;
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require, and
    // HOME/.local/share is used.
    if (data_home && data_home[0] == '/') {
        base = data_home;
    } else {
        const char* home = getenv("HOME");
        if (!home || !*home) script_error("save_dir: neither XDG_DATA_HOME nor HOME is set");
        base = fs::path(home) / ".local" / "share";
    }
    // For example /home/u/.local/share/zinder/mygame; one folder per game under the engine's
    // folder.
    const fs::path dir = base / "zinder" / game_identity();
    std::error_code ec;
    // An existing folder is not an error; the is_directory check catches a file standing at that
    // path.
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec))
        script_error("save_dir: cannot make %s: %s", dir.c_str(), ec ? ec.message().c_str() : "not a folder");
    // The trailing slash lets a script append a file name directly.
    const std::string text = dir.string() + "/";
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}
