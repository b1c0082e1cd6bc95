// Game: script start-up, the frame update, the command queue, input
// bindings, the caches, the sound seam and the script surface.
#include "world/game.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/fail.h"
#include "core/gamelogic.h"
#include "core/renderer.h"
#include "core/seam.h"
#include "core/zinder.h"
#include "audio/audio_system.h"
#include "platform/settings.h"
#include "platform/zinder_sdl.h"
#include "render/spriteatlas.h"
#include "script/doc_table.h"
#include "script/reference.h"
#include "world/animation_value.h"
#include "world/camera.h"
#include "world/game_loaders.h"
#include "world/gameobject.h"
#include "world/input_bindings.h"
#include "script/script_call.h"
#include "world/world.h"

// The one game object. EngineHooks::create_game sets it and destroy_game deletes and clears it, so
// update_game may only run between those two calls.
Game* game = nullptr;

namespace {

// Starts at Game::kDefaultMaxFrameSteps. set_default_max_frame_steps raises any value below 1 to
// 1, so default_max_frame_steps never returns less than 1.
int g_default_max_frame_steps = Game::kDefaultMaxFrameSteps;

// A relative path, which luaL_loadfilex opens against the process's working directory. It is also
// named in the message init_lua prints when game_init is missing.
const char kInitScript[] = "resources/init.lua";

// Carry arenas: messages left in inboxes at the end of a frame. Two, so the
// copies made at the end of one frame can still be read while the next
// frame's leftovers are copied. This is their first block; a frame that
// leaves more makes them grow, and they keep what they grew.
constexpr unsigned kCarryArenaSize = 256 * 1024;

// Binding records, from lk_alloc through the command queue's lock (a
// binding may be activated on the thread that pumps events while the game
// thread frees the records of earlier activations). They name the script
// function by its
// registry reference, never by the binding's address: a binding deleted
// while its activations wait in the queue may be followed by a new binding
// at the same address, whose function must not be touched by the old
// binding's removal.
struct KeyActivation_ {
    // The registry reference the binding held when it was activated. The handler reads the
    // function through it, not through the binding.
    int function_ref;
    // The game whose script state runs the handler and whose lk_alloc takes the record back.
    Game* game;
    // The key's value at activation: 1 or 0 for press and release, -1 to 1 for an axis, or the
    // amount a wheel turned.
    float value;
};
// One pointer move, copied at activation so that later samples of the same source do not change
// what the handler passes.
struct SIActivation_ {
    int function_ref;
    Game* game;
    float x, y, dx, dy;
};
// Queued by a binding's destructor, so the reference is released when the command queue reaches
// it. Any activations queued before it in the queue can still fetch the function through the same
// reference.
struct Unregistration_ {
    int function_ref;
    Game* game;
};
// Typed text and size changes name no function: the one set when the
// update runs receives them.
struct TextActivation_ {
    // The game whose text_ref is read when the command runs, not when the text was typed.
    Game* game;
    // Sized like SDL's text-input buffer. GameTextBinding::activate cuts longer text to one byte
    // less and always ends it with a zero.
    char text[SDL_TEXTINPUTEVENT_TEXT_SIZE];
};
// A new window size. handle_resize refits the cameras to it even when no script function is bound.
struct ResizeActivation_ {
    Game* game;
    int width, height;
};
// Every lk_alloc block has this size, so one pool holds any of the five record kinds. A new record
// kind must be added to this list, or its fields would be written past the end of its block.
constexpr unsigned kBindingRecordSize = static_cast<unsigned>(
    std::max({sizeof(KeyActivation_), sizeof(SIActivation_), sizeof(Unregistration_), sizeof(TextActivation_),
              sizeof(ResizeActivation_)}));

// Every record taken here goes back exactly once through free_binding_record. Each handler below
// does that before or after its script call.
void* binding_record(Game* g) { return g->commands.alloc_record(&g->lk_alloc); }
// Returns the block to lk_alloc through the queue's lock, so it may be handed out again at once,
// even to a command queued during this pass.
void free_binding_record(Game* g, void* record) { g->commands.free_record(&g->lk_alloc, record); }

// The record is copied to the stack and freed before the script runs. The script may bind keys or
// queue new activations that reuse the block, and the copy stays valid either way.
void handle_lua_key(void* arg) {
    KeyActivation_ r = *static_cast<KeyActivation_*>(arg);
    free_binding_record(r.game, arg);
    lua_State* L = r.game->lua;
    // Pushes the function the copied reference names. script_call then calls it with one argument
    // and no results.
    lua_rawgeti(L, LUA_REGISTRYINDEX, r.function_ref);
    lua_pushnumber(L, r.value);
    script_call(L, 1, 0);
}

// Same order as handle_lua_key: copy, free, then call the function with x, y, dx and dy.
void handle_si_key(void* arg) {
    SIActivation_ r = *static_cast<SIActivation_*>(arg);
    free_binding_record(r.game, arg);
    lua_State* L = r.game->lua;
    lua_rawgeti(L, LUA_REGISTRYINDEX, r.function_ref);
    lua_pushnumber(L, r.x);
    lua_pushnumber(L, r.y);
    lua_pushnumber(L, r.dx);
    lua_pushnumber(L, r.dy);
    script_call(L, 4, 0);
}

// Unlike the other handlers this one works through the record itself. The record is freed only
// after lua_pushstring has copied the text into Lua, so r->text is never read from a returned
// block.
void handle_text(void* arg) {
    TextActivation_* r = static_cast<TextActivation_*>(arg);
    Game* g = r->game;
    lua_State* L = g->lua;
    // Text that arrives while no function is set is dropped, but its record is still returned.
    if (g->text_ref != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, g->text_ref);
        lua_pushstring(L, r->text);
        free_binding_record(g, arg);
        script_call(L, 1, 0);
    } else {
        free_binding_record(g, arg);
    }
}

// The cameras are refitted before the script function is called, so the function sees cameras that
// already cover the new size.
void handle_resize(void* arg) {
    ResizeActivation_ r = *static_cast<ResizeActivation_*>(arg);
    free_binding_record(r.game, arg);
    // fit_cameras compares against the size stored by the previous resize. Resizes therefore take
    // effect in the order they were queued.
    r.game->fit_cameras(r.width, r.height);
    if (r.game->resize_ref == LUA_NOREF) return;
    lua_State* L = r.game->lua;
    lua_rawgeti(L, LUA_REGISTRYINDEX, r.game->resize_ref);
    lua_pushinteger(L, r.width);
    lua_pushinteger(L, r.height);
    script_call(L, 2, 0);
}

// Replaces the function a registry reference names: `fn` at `index`, or
// nil for none.
void rebind(lua_State* L, int index, int* ref) {
    // A value that is neither nil nor a function raises before the old reference is released, so a
    // bad argument leaves the earlier binding in place. luaL_unref ignores LUA_NOREF, so a first
    // binding releases nothing.
    if (!lua_isnil(L, index)) zs::check_type(L, index, LUA_TFUNCTION);
    luaL_unref(L, LUA_REGISTRYINDEX, *ref);
    *ref = LUA_NOREF;
    if (lua_isnil(L, index)) return;
    // luaL_ref pops the top value, so a copy of the argument is pushed for it to take.
    lua_pushvalue(L, index);
    *ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

// The key a polling call names: an argument error for names that are no
// key's, or a key's that never fires.
KeyNumber polled_key(lua_State* L, int index) {
    const char* name = zs::check_lstring(L, index);
    // find_keynumber gives a negative number for a name it does not know. arg_error raises, so the
    // cast below only sees numbers of 0 or more.
    const int key = find_keynumber(name);
    if (key < 0) zs::arg_error(L, index, "no key of that name fires (see the key names: game:help(\"keys\"))");
    return static_cast<KeyNumber>(key);
}

// Runs on the thread that evaluates commands, where the script state is used. The record is copied
// and returned before the reference is released.
void unregister_lua_fn(void* arg) {
    Unregistration_ r = *static_cast<Unregistration_*>(arg);
    free_binding_record(r.game, arg);
    luaL_unref(r.game->lua, LUA_REGISTRYINDEX, r.function_ref);
}

void enqueue_unregistration(Game* g, int function_ref) {
    Unregistration_* r = static_cast<Unregistration_*>(binding_record(g));
    r->function_ref = function_ref;
    r->game = g;
    // Queued rather than released at once: activations already in the queue that copied this
    // reference still find the function when they run.
    g->enqueue_command(unregister_lua_fn, r);
}

// The function argument of a binding call: checked before anything changes.
void check_binding_args(lua_State* L, int self) {
    // Both arguments are checked before the key name is looked up or a reference taken. A bad call
    // therefore raises even for an unknown name, and a failure leaves no registry reference
    // behind.
    zs::check_lstring(L, self + 1);
    zs::check_type(L, self + 2, LUA_TFUNCTION);
}

// Carries update's game and elapsed milliseconds through the single void* that script_protect
// passes to game_update_protected.
struct UpdateArgs {
    Game* game;
    long ms;
};

}  // namespace

// ---- bindings ---------------------------------------------------------------

LuaKeyBinding::LuaKeyBinding(Game* g, KeyNumber k, int ref) : game(g), key(k), function_ref(ref) {
    // Links the binding into the game's key_bindings list. ~Game drains that list by clearing each
    // head binding in turn.
    node.owner = this;
    game->key_bindings.add_head_node(&node.node);
}

LuaKeyBinding::~LuaKeyBinding() {
    // The reference is not released here but queued. Then the binding unlinks itself, and that
    // unlinking is what ends the draining loop in ~Game.
    enqueue_unregistration(game, function_ref);
    game->key_bindings.remove_node(&node.node);
}

// Takes the binding's current reference and the value into a queued record, so the handler needs
// neither the binding nor the event once it runs.
void LuaKeyBinding::activate(float value) {
    KeyActivation_* r = static_cast<KeyActivation_*>(binding_record(game));
    r->function_ref = function_ref;
    r->game = game;
    r->value = value;
    game->enqueue_command(handle_lua_key, r);
}

// Links the binding into si_bindings, which ~Game drains like key_bindings.
LuaSIBinding::LuaSIBinding(Game* g, SpatialInputNumber n, int ref) : game(g), number(n), function_ref(ref) {
    node.owner = this;
    game->si_bindings.add_head_node(&node.node);
}

LuaSIBinding::~LuaSIBinding() {
    // Same order as the key binding: queue the release of the reference, then unlink.
    enqueue_unregistration(game, function_ref);
    game->si_bindings.remove_node(&node.node);
}

// The sample's four fields are copied now, because s may be overwritten by later input before the
// handler runs.
void LuaSIBinding::activate(SpatialInput* s) {
    SIActivation_* r = static_cast<SIActivation_*>(binding_record(game));
    r->function_ref = function_ref;
    r->game = game;
    r->x = s->x;
    r->y = s->y;
    r->dx = s->dx;
    r->dy = s->dy;
    game->enqueue_command(handle_si_key, r);
}

// Only the game is stored: the function to call is looked up in text_ref when the command runs.
void GameTextBinding::activate(const char* utf8) {
    TextActivation_* r = static_cast<TextActivation_*>(binding_record(game));
    r->game = game;
    // strncpy copies at most one byte less than the buffer and the next line writes the
    // terminator, so text of any length ends up terminated.
    strncpy(r->text, utf8, sizeof r->text - 1);
    r->text[sizeof r->text - 1] = '\0';
    game->enqueue_command(handle_text, r);
}

// Every size change is queued, even one equal to the current size. fit_cameras then finds nothing
// to change.
void GameResizeBinding::activate(int width, int height) {
    ResizeActivation_* r = static_cast<ResizeActivation_*>(binding_record(game));
    r->game = game;
    r->width = width;
    r->height = height;
    game->enqueue_command(handle_resize, r);
}

int Game::set_textbinding(lua_State* L, int self) {
    // rebind checks the argument and swaps the reference. A nil argument leaves text_ref at
    // LUA_NOREF, so handle_text drops any further text.
    rebind(L, self + 1, &text_ref);
    return 0;
}

int Game::set_resizebinding(lua_State* L, int self) {
    // With no function bound, handle_resize still refits the cameras and then returns.
    rebind(L, self + 1, &resize_ref);
    return 0;
}

// Controls only whether typed text arrives. Key bindings keep firing either way.
void Game::start_text_input() { text_input_start(); }
void Game::stop_text_input() { text_input_stop(); }

int Game::key_down(lua_State* L, int self) {
    // Indexes keys by the checked key number. down is reported as true for any nonzero value.
    lua_pushboolean(L, keys[polled_key(L, self + 1)].down != 0);
    return 1;
}

int Game::key_value(lua_State* L, int self) {
    // Returns the value stored for the key, with no conversion; names are checked as in key_down.
    lua_pushnumber(L, keys[polled_key(L, self + 1)].value);
    return 1;
}

int Game::pointer(lua_State* L, int self) {
    // With the argument absent or nil, the mouse is read. A name find_sinumber does not know
    // raises an argument error.
    int source = SI_MOUSE;
    if (!lua_isnoneornil(L, self + 1)) {
        source = find_sinumber(zs::check_lstring(L, self + 1));
        if (source < 0) zs::arg_error(L, self + 1, "not a pointer source (\"SI_MOUSE\", \"SI_TOUCH1\" ...)");
    }
    // Reads the last stored sample of the source, so nothing needs to happen between calls.
    const SpatialInput& s = sikeys[source].sample;
    lua_pushnumber(L, s.x);
    lua_pushnumber(L, s.y);
    return 2;
}

int Game::window(lua_State* L, int) {
    // Builds a fresh table from the current settings on each call; changing it does not change the
    // settings.
    push_settings_table(L, game_settings());
    return 1;
}

int Game::set_window(lua_State* L, int self) {
    // All values are stored into the copy next. window_apply runs only after the loop, and every
    // check before it raises, so one bad key leaves every setting unchanged.
    const int t = self + 1;
    zs::check_type(L, t, LUA_TTABLE);
    // Every key is checked before anything changes.
    GameSettings next = game_settings();
    lua_pushnil(L);
    while (lua_next(L, t)) {
        // Keys that are not strings get no setting key and fall into the error below.
        const SettingKey* key = lua_type(L, -2) == LUA_TSTRING ? find_setting_key(lua_tostring(L, -2)) : nullptr;
        if (!key) {
            // The error names the key itself when it is a string, otherwise its type name: a key 1
            // is reported as "number".
            lua_pushvalue(L, -2);
            const std::string name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : luaL_typename(L, -1);
            zs::part_error(L, t, name.c_str(), "not a setting");
        }
        // startup_only holds the refusal message for keys that only take effect at start-up. A
        // null message means the key may change now.
        if (key->startup_only) zs::part_error(L, t, key->name, key->startup_only);
        // setting_store returns an empty string when the value was accepted and stored into next,
        // otherwise the reason.
        const std::string problem = setting_store(L, -1, *key, &next);
        if (!problem.empty()) zs::part_error(L, t, key->name, problem.c_str());
        // Pops the value and leaves the key for lua_next to continue from.
        lua_pop(L, 1);
    }
    // Only reached when every key passed. A new size later reaches the game as a queued resize.
    window_apply(next);
    return 0;
}

// The old size is taken from window_width and window_height, which hold the size of the last
// resize or of start-up.
void Game::fit_cameras(int width, int height) {
    const float old_w = float(window_width), old_h = float(window_height);
    Matrix44 old_view;
    // The projection a camera over the old window got by default. Only a camera still holding
    // exactly this matrix gets the new one.
    old_view.orthographic_proj(0.0f, old_w, 0.0f, old_h, -1.0f, 1.0f);
    for (DLLNode_* wn = worlds.head; wn; wn = wn->next) {
        World* w = Link_<World>::of(wn);
        for (DLLNode_* cn = w->cameras.head; cn; cn = cn->next) {
            Camera* c = Link_<Camera>::of(cn);
            // Only cameras over the whole window follow it: one a game
            // placed or zoomed keeps what the game gave it.
            const Rect_& v = c->viewport;
            // Exact float comparison. After 1280x720 becomes 1920x1080, a viewport of
            // {0,0,1280,720} becomes {0,0,1920,1080}, while one of {0,0,640,720} is left alone.
            if (v.minx != 0.0f || v.miny != 0.0f || v.maxx != old_w || v.maxy != old_h) continue;
            c->viewport = Rect_{0.0f, 0.0f, float(width), float(height)};
            // A matching viewport is refitted even when its projection was changed by the game.
            // Only the projection is kept in that case.
            if (std::equal(std::begin(old_view.m), std::end(old_view.m), std::begin(c->world2camera->m)))
                c->world2camera->orthographic_proj(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f);
        }
    }
    // Stored after the loop, which needed the old size; the next resize compares against these
    // values.
    window_width = width;
    window_height = height;
}

int Game::set_keybinding(lua_State* L, int self) {
    check_binding_args(L, self);
    // The name is already known to be a string from check_binding_args.
    int key = find_keynumber(lua_tostring(L, self + 1));
    if (key < 0) {
        // An unknown name returns nil without taking a reference or touching the earlier binding.
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, self + 2);
    // Pops the copy of the function and returns its registry reference, which the new binding then
    // owns.
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // Replaces the key's earlier binding. Clearing a binding deletes it, and its destructor queues
    // the release of its old reference.
    set_key_binding(static_cast<KeyNumber>(key), new LuaKeyBinding(this, static_cast<KeyNumber>(key), ref));
    lua_pushboolean(L, 1);
    return 1;
}

int Game::set_sibinding(lua_State* L, int self) {
    check_binding_args(L, self);
    // Same flow as set_keybinding, for pointer sources.
    int number = find_sinumber(lua_tostring(L, self + 1));
    if (number < 0) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, self + 2);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    set_si_binding(static_cast<SpatialInputNumber>(number),
                   new LuaSIBinding(this, static_cast<SpatialInputNumber>(number), ref));
    lua_pushboolean(L, 1);
    return 1;
}

// ---- construction -----------------------------------------------------------

Game::Game(const char* path)
    : lk_alloc(kBindingRecordSize, 512, "lk_alloc"),
      cmd_alloc(sizeof(Command), 1024, "cmd_alloc"),
      lua(nullptr),
      text_ref(LUA_NOREF),
      resize_ref(LUA_NOREF) {
    // Without an engine or renderer, as when running without a window, the size defaults to
    // 1280x720. fit_cameras later compares against whichever size was chosen here.
    Renderer* r = ZINDER ? ZINDER->renderer : nullptr;
    window_width = r ? int(r->width) : 1280;
    window_height = r ? int(r->height) : 720;
    // The text and resize bindings exist from the start. They only call scripts once text_ref or
    // resize_ref is set.
    set_text_binding(new GameTextBinding(this));
    set_resize_binding(new GameResizeBinding(this));
    // A copy of the path, which init_lua installs as package.path. With no path, package.path
    // keeps the library's default.
    if (path) lua_path = malloc_lstring(path, static_cast<unsigned>(strlen(path)));
    // Both arenas must exist before init_lua, because game_init may post messages and
    // carry_messages below copies them into one arena.
    carry_[0] = stack_allocator_make(kCarryArenaSize, "message_carry0");
    carry_[1] = stack_allocator_make(kCarryArenaSize, "message_carry1");
    // Runs resources/init.lua and game_init. A load error or a missing game_init ends the process
    // through fail_exit.
    init_lua(this);
    // Messages that game_init posted live in the start-up frame.
    carry_messages();
}

// What a game's scripts find set when resources/init.lua runs, and what the
// engine calls in them.
static const zs::DocTable script_globals(
    "globals", "Game and worlds", "Globals", "Set before `resources/init.lua` runs.",
    {{"game", "Game", "The one game: worlds, loading pictures and sounds, key bindings."},
     {"world", "World", "The world the engine made first; more come from `game:create_world()`."},
     {"stage", "GO", "A game object of `world` that holds the default camera."},
     {"camera", "Camera", "The default camera, on `stage`: it draws `world` to the whole window."}});

// The check described here is the one init_lua makes after the script has run.
static const zs::DocTable script_callbacks(
    "callbacks", "Game and worlds", "Callbacks",
    "Functions a game defines as globals for the engine to call. An error in one ends the game "
    "with its traceback.",
    {{"game_init", "fun()",
      "Called once, after `resources/init.lua` has run: build the first scene here. The "
      "engine stops with a message when the script does not define it."}});

// math.random draws from the C library's rand(), which the script library
// seeds only when a script calls math.randomseed: without this every run
// would see the same numbers. The clock's finest reading and the process id
// differ between runs started in the same second; a game that wants a fixed
// sequence calls math.randomseed itself in game_init.
static void seed_script_random() {
    // The high-resolution counter differs between runs started within the same second, where
    // time() alone would repeat.
    const Uint64 ticks = SDL_GetPerformanceCounter();
    // Both halves of the 64-bit counter are folded in. The process id is shifted into the upper
    // bits so that it does not merely cancel low bits of the other terms.
    const unsigned seed = static_cast<unsigned>(time(nullptr)) ^ static_cast<unsigned>(ticks) ^
                          static_cast<unsigned>(ticks >> 32) ^ (static_cast<unsigned>(getpid()) << 16);
    // seed_script_random runs right after luaL_openlibs and before any script, so the first
    // math.random a script calls already draws from this seed.
    srand(seed);
    (void)rand();  // as math.randomseed does: the first draw after a seed varies least
}

namespace {
// Pushes the global `name` without consulting _G's metatable.
void global_raw(lua_State* L, const char* name) {
    // Fetches the globals table from the registry, reads name with rawget, then removes the table
    // so that only the value is left on the stack.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}
}  // namespace

void init_lua(Game* g) {
    // Stored at once, because the game, world and binding code reached during start-up use g->lua.
    lua_State* L = zs::new_state();
    g->lua = L;
    luaL_openlibs(L);
    seed_script_random();
    LCprepare_ooc(L);
    // The given path replaces package.path entirely; it is not added to the default.
    if (g->lua_path) {
        global_raw(L, "package");
        lua_pushlstring(L, g->lua_path->chars(), g->lua_path->length);
        lua_setfield(L, -2, "path");
        lua_pop(L, 1);
    }
    // The four globals are set before the script loads, so top-level code in init.lua can already
    // use game, world, stage and camera.
    LCpush_lut(L, g);
    lua_setglobal(L, "game");
    // create_world makes the first world. Its stage and that stage's camera component become stage
    // and camera.
    World* w = g->create_world();
    LCpush_lut(L, w);
    lua_setglobal(L, "world");
    LuaValue<GO*>::push(L, w->stage);
    lua_setglobal(L, "stage");
    LCpush_lut(L, w->stage->find_component(&Camera::Type, nullptr));
    lua_setglobal(L, "camera");

    // A syntax error or a missing file ends the process with the message Lua left on the stack.
    if (luaL_loadfilex(L, kInitScript, nullptr) != LUA_OK)
        fail_exit("script loading failed: %s", script_error_text(L, -1));
    // Runs the chunk. Any values it returns are dropped by lua_settop below.
    script_call(L, 0, LUA_MULTRET, "script loading failed: ");
    lua_settop(L, 0);

    // Read raw: a game that guards its globals with a metatable on _G has
    // its own __index run for a missing game_init outside any script call.
    global_raw(L, "game_init");
    // Only nil counts as missing here; any other value is handed to script_call.
    if (lua_isnil(L, -1)) fail_exit("`game_init' was not defined after loading %s", kInitScript);
    // An error inside game_init is handled by script_call, like any other script error.
    script_call(L, 0, 0);
    lua_settop(L, 0);
}

Game::~Game() {
    // Both strings are freed and set to null before anything else is torn down.
    free_lstring(stash);
    free_lstring(lua_path);
    stash = lua_path = nullptr;
    // Clearing a binding deletes it; its destructor unlinks it.
    while (key_bindings.head) set_key_binding(Link_<LuaKeyBinding>::of(key_bindings.head)->key, nullptr);
    while (si_bindings.head) set_si_binding(Link_<LuaSIBinding>::of(si_bindings.head)->number, nullptr);
    // The text and resize bindings go like the others. Their handlers check text_ref and
    // resize_ref, which lua_close releases along with everything else.
    set_text_binding(nullptr);
    set_resize_binding(nullptr);
    // Worlds go before the script state: their components release the
    // coroutines they hold through it.
    while (worlds.head) delete Link_<World>::of(worlds.head);
    // Only after the worlds. The releases queued by the binding destructors above never run, and
    // lua_close frees the registry that holds those references.
    lua_close(lua);
    lua = nullptr;
    // Every cached atlas goes through free_atlas, whether atlas, image or atlas_from_files loaded
    // it. Each key was strdup'd when cached, so it is freed with free.
    GameLoaders& loaders = seam<GameLoaders>();
    for (auto& entry : atlases) {
        loaders.free_atlas(entry.second);
        free(const_cast<char*>(entry.first));
    }
    // Entities are freed after the atlases they draw with, through the same loaders seam that
    // loaded them.
    for (auto& entry : entities) {
        loaders.free_entity(entry.second);
        free(const_cast<char*>(entry.first));
    }
    // Released last, after every world whose inboxes pointed into them is gone.
    stack_allocator_release(carry_[0]);
    stack_allocator_release(carry_[1]);
}

// ---- the frame ---------------------------------------------------------------

void game_update_protected(void* arg) {
    // The single void* argument script_protect passes holds the game and the elapsed time.
    UpdateArgs* a = static_cast<UpdateArgs*>(arg);
    a->game->update_frame(a->ms);
}

void Game::update(long ms) {
    // Engine code below calls script overrides; an error in one stops the
    // program with its traceback.
    UpdateArgs args{this, ms};
    // Everything update_frame reaches, commands included, runs under script_protect.
    script_protect(game_update_protected, &args);
}

void Game::update_frame(long ms) {
    // Queued bindings and resizes run first, so scripts see this frame's input before any world
    // updates.
    evaluate_commands();
    for (DLLNode_* n = worlds.head; n;) {
        // The next node is saved first, because deleting a world unlinks it from the list.
        DLLNode_* next = n->next;
        World* w = Link_<World>::of(n);
        // A world marked delete_me is deleted at its turn instead of being updated, so it is gone
        // before carry_messages walks the list.
        if (w->delete_me)
            delete w;
        else
            w->update(ms);
        n = next;
    }
    // After every world has run, the messages still unread are moved into a carry arena for the
    // next frame.
    carry_messages();
}

int Game::default_max_frame_steps() { return g_default_max_frame_steps; }

// No value is refused here: 0 or -5 store 1, 30 stores 30.
void Game::set_default_max_frame_steps(int steps) { g_default_max_frame_steps = steps < 1 ? 1 : steps; }

void Game::set_max_frame_steps(int steps) {
    // Unlike the default setter, a value below 1 from a script is a script error and the old value
    // stays.
    if (steps < 1) script_error("max_frame_steps must be 1 or more, got %d", steps);
    max_frame_steps = steps;
}

void Game::enqueue_command(CommandFn fn, void* arg) {
    // The Command is built in place in a block taken from cmd_alloc through the queue, so the
    // allocation happens under the queue's lock.
    commands.push(new (commands.alloc_record(&cmd_alloc)) Command(fn, arg));
}

void Game::evaluate_commands() {
    // The record goes back to the pool before the command runs: a command
    // may queue another (a script rebinding a key), which then runs in this
    // same pass.
    while (Command* c = commands.try_take()) {
        // fn and arg are read out before the record is returned, since the record may be handed
        // out again by the command itself.
        CommandFn fn = c->fn;
        void* arg = c->arg;
        commands.free_record(&cmd_alloc, c);
        // The loop ends only when the queue is empty, so a command that always queues another
        // keeps this pass running.
        fn(arg);
    }
}

void Game::carry_messages() {
    // The two arenas take turns. The one picked now held the copies made two calls ago, which the
    // previous call already copied out.
    StackAllocator_* arena = carry_[carry_turn_];
    carry_turn_ ^= 1;
    // The other arena is not freed: it holds the copies made by the previous call, which are the
    // messages being read and copied below.
    stack_allocator_freeall(arena);
    for (DLLNode_* wn = worlds.head; wn; wn = wn->next) {
        World* w = Link_<World>::of(wn);
        for (DLLNode_* gn = w->messaging.head; gn; gn = gn->next) {
            GO* g = Link_<GO>::of(gn);
            SimpleDLL kept;
            for (DLLNode_* mn = g->inbox.head; mn;) {
                DLLNode_* next = mn->next;
                // Treats the list node as the whole message, which only works while node is the
                // first member of Message.
                Message* m = reinterpret_cast<Message*>(mn);
                // Sized by Message::block_size from the message's length, so the content is copied
                // along with the header.
                void* memory = stack_allocator_alloc(arena, Message::block_size(m->length));
                Message* copy = message_init(memory, m->source, m->kind, m->content(), m->length);
                // The copy gets the inbox's game object as its holder.
                copy->holder = g;
                kept.add_tail_node(&copy->node);
                mn = next;
            }
            // The inbox now lists only the copies. The originals stay in whatever memory held them
            // until it is freed or reused.
            g->inbox = kept;
        }
    }
}

// ---- the script surface --------------------------------------------------------

World* Game::create_world() { return new World(this); }

// Only the game logic builds the game.
Object* Game::CreateInstance(Object*) { fail_exit("the game is built by the engine, not by name"); }

Object* Game::create_object(TypeInfo* type) {
    // make_instance may return null, which is passed through. A new object starts at refcount 0,
    // so the script value that receives it owns it.
    Object* obj = type->make_instance(this);
    if (obj) obj->refcount = 0;
    return obj;
}

int Game::script_create_object(lua_State* L, int self) {
    TypeInfo* type = nullptr;
    // LCcheck turns the argument into a class. The owner check refuses classes built from a world,
    // a game object or the game itself.
    LCcheck(L, &type, self + 1);
    // Classes built from a world or a game object are refused by the owner
    // check, the game itself too: the game logic builds the one game.
    LCpush_lut(L, create_object(type));
    return 1;
}

// Needs ZINDER and its renderer; unlike the constructor, there is no fallback for running without
// them.
void Game::show_mouse_cursor(int flag) { ZINDER->renderer->show_mouse(flag != 0); }

// The cache is keyed by name. The key is strdup'd, so the caller's string need not live on; ~Game
// frees it.
SpriteAtlas_* Game::atlas(const char* name) {
    auto it = atlases.find(name);
    if (it != atlases.end()) return it->second;
    SpriteAtlas_* a = seam<GameLoaders>().load_atlas(name);
    atlases.emplace(strdup(name), a);
    return a;
}

// Shares the atlases cache with atlas, so a path with the same text as an atlas name returns that
// entry.
SpriteAtlas_* Game::image(const char* path) {
    auto it = atlases.find(path);
    if (it != atlases.end()) return it->second;
    char error[512];
    SpriteAtlas_* a = spriteatlas_try_load_image(path, error, sizeof error);
    // A failed load raises with the loader's message and leaves nothing in the cache, so a later
    // call tries again.
    if (!a) script_error("%s", error);
    atlases.emplace(strdup(path), a);
    return a;
}

int Game::script_atlas_from_files(lua_State* L, int self) {
    const int list = self + 1;
    if (lua_type(L, list) != LUA_TTABLE) zs::type_error(L, list, "table of picture paths");
    // The cache key is the paths one per line, in order.
    std::string key;
    std::vector<std::string> paths;
    for (int k = 1;; ++k) {
        // Reads entries 1, 2, ... until the first nil, so entries after a gap are never read.
        lua_rawgeti(L, list, k);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        // Only strings are accepted. A number entry raises, naming its position, e.g. "entry 2".
        if (lua_type(L, -1) != LUA_TSTRING) {
            char part[32];
            snprintf(part, sizeof part, "entry %d", k);
            zs::part_error(L, list, part, "a picture path (string) expected");
        }
        paths.emplace_back(lua_tostring(L, -1));
        lua_pop(L, 1);
        key += paths.back();
        key += '\n';
    }
    // An empty list, or one whose first entry is nil, is an argument error.
    if (paths.empty()) zs::arg_error(L, list, "at least one picture path expected");
    auto it = atlases.find(key.c_str());
    if (it == atlases.end()) {
        std::vector<const char*> names;
        // The pointers point into paths, which stays alive until the packing call returns.
        for (const std::string& p : paths) names.push_back(p.c_str());
        char error[512];
        SpriteAtlas_* a = spriteatlas_try_pack_files(names.data(), int(names.size()), error, sizeof error);
        if (!a) script_error("%s", error);
        // Cached only on success, under a strdup'd copy of the key.
        it = atlases.emplace(strdup(key.c_str()), a).first;
    }
    LuaValue<SpriteAtlas_*>::push(L, it->second);
    return 1;
}

// A missing entry is a script's typo: a script error naming the atlas (by
// the name the game loaded it under) and the entry.
static SpriteAtlasEntry_* entry_or_error(const char* atlas_name, SpriteAtlas_* a, const char* entry) {
    // script_error raises, so control never leaves this function without an entry.
    if (SpriteAtlasEntry_* e = spriteatlas_lookup(a, entry)) return e;
    script_error("atlas `%s' has no picture called `%s'", atlas_name, entry);
}

SpriteAtlasEntry_* Game::atlas_entry(SpriteAtlas_* a, const char* entry) {
    const char* name = "(unnamed)";
    // A linear search of the cache for the atlas's name. If several keys hold the same atlas, the
    // last one found wins; an atlas that is not cached is reported as "(unnamed)".
    for (const auto& loaded : atlases)
        if (loaded.second == a) name = loaded.first;
    return entry_or_error(name, a, entry);
}

SpriteAtlasEntry_* Game::atlas_entry(const char* atlas_name, const char* entry) {
    // Loads and caches the atlas by name first if needed, and names it in the error exactly as the
    // caller gave it.
    return entry_or_error(atlas_name, atlas(atlas_name), entry);
}

int Game::script_help(lua_State* L, int self) {
    // With no argument or nil, an empty name is passed on to help_text.
    const char* name = lua_isnoneornil(L, self + 1) ? "" : zs::check_lstring(L, self + 1);
    const std::string text = zs::help_text(name);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int Game::script_atlas_entry(lua_State* L, int self) {
    const char* entry = zs::check_lstring(L, self + 2);
    SpriteAtlasEntry_* e;
    // A light userdata is taken as an atlas. Any other value must be a string naming one.
    if (lua_islightuserdata(L, self + 1)) {
        SpriteAtlas_* a = nullptr;
        LCcheck(L, &a, self + 1);
        e = atlas_entry(a, entry);
    } else {
        e = atlas_entry(zs::check_lstring(L, self + 1), entry);
    }
    LCpush(L, e);
    return 1;
}

int Game::script_font(lua_State* L, int self) {
    const char* path = zs::check_lstring(L, self + 1);
    int pixel_size = 0;
    // The size is converted by LCcheck. load_font gets the game and makes a new font on every
    // call.
    LCcheck(L, &pixel_size, self + 2);
    LCpush_lut(L, seam<FontLoader>().load_font(this, path, pixel_size));
    return 1;
}

Entity* Game::scml_entity(const char* file, SpriteAtlas_* a) {
    // Cached by file alone. The atlas given with the first request is the one the entity keeps,
    // and later calls with another atlas get the same entity.
    auto it = entities.find(file);
    if (it != entities.end()) return it->second;
    Entity* e = seam<GameLoaders>().load_entity(file, a);
    entities.emplace(strdup(file), e);
    return e;
}

Animation* Game::animation(const char* file, const char* atlas_name, const char* name) {
    // The atlas is looked up first, loading it if needed, even when the entity is already cached.
    return seam<GameLoaders>().find_animation(scml_entity(file, atlas(atlas_name)), name);
}

// Both sound calls go through whichever GameAudio the seam holds.
Sound* Game::get_sound(const char* file, float gain) { return seam<GameAudio>().get_sound(file, gain); }
Object* Game::play_sound(Sound* sound, int flag) { return seam<GameAudio>().play_sound(sound, flag); }
// About a century of samples either way: the mixer's sums of positions and
// lengths stay far inside their range.
static void check_stream_position(long position) {
    // 2^48 samples at the output's 88,200 samples a second is about 3.2e9 seconds, roughly a
    // century.
    constexpr long kFarthest = 1L << 48;
    if (position < -kFarthest || position > kFarthest)
        script_error("stream_sound: position must be from %ld to %ld, got %ld", -kFarthest, kFarthest, position);
}

Object* Game::stream_sound(const char* file, long position) {
    // Checked before the seam, so every audio implementation receives only positions in range.
    check_stream_position(position);
    return seam<GameAudio>().stream_sound(file, position);
}
Object* Game::sound_handle(long id) { return seam<GameAudio>().sound_handle(id); }
float Game::sound_volume(const char* group) { return seam<GameAudio>().sound_volume(group); }
void Game::set_sound_volume(const char* group, float volume) {
    // The volume is checked against 0 to kMaxVolume here, before the seam sees it.
    check_sound_number("set_sound_volume's volume", volume, 0.0f, SoundLimits::kMaxVolume);
    seam<GameAudio>().set_sound_volume(group, volume);
}

namespace {

// Help text for the keys that read_sound_options accepts.
const zs::DocTable sound_options(
    "sound_options", "Sound", "Sound option keys",
    "The table `game:play_sound(sound, options)` and `game:stream_sound(file, position, options)` "
    "take; every key may be left out. The handle's methods of the same names change them later.",
    {{"volume", "number", "The sound's own volume, 0 to 8; 1 by default."},
     {"pan", "number", "-1 (left) to 1 (right) at equal power; 0, centred, by default."},
     {"pitch", "number", "The playback rate, 1/16 to 16; 1 by default."},
     {"looping", "boolean", "Start again at the end, with no gap; false by default."},
     {"group", "string",
      "The sound group whose volume scales it (`game:set_sound_volume`); \"effects\" for "
      "`play_sound`, \"music\" for `stream_sound` by default."}});

// The options table at `t`, read raw; `fn` names the method in errors.
void read_sound_options(lua_State* L, int t, const char* fn, VoiceSettings* s, const char** group) {
    // A value that is not a table raises and names it by its type.
    if (!lua_istable(L, t)) script_error("%s: options must be a table, got %s", fn, luaL_typename(L, t));
    lua_pushnil(L);
    while (lua_next(L, t)) {
        // Index of the key, which lua_next left just below the value.
        const int k = lua_gettop(L) - 1;
        const char* key = lua_type(L, k) == LUA_TSTRING ? lua_tostring(L, k) : nullptr;
        char what[64];
        // The label errors use, e.g. "play_sound's pitch"; a key that is not a string shows as
        // "?".
        snprintf(what, sizeof what, "%s's %s", fn, key ? key : "?");
        // Checks the type, then the range through check_sound_number, and returns the value as a
        // float.
        auto number = [&](float lo, float hi) {
            if (lua_type(L, -1) != LUA_TNUMBER) script_error("%s must be a number, got %s", what, luaL_typename(L, -1));
            const float v = static_cast<float>(lua_tonumber(L, -1));
            check_sound_number(what, v, lo, hi);
            return v;
        };
        if (key && strcmp(key, "volume") == 0) {
            s->volume = number(0.0f, SoundLimits::kMaxVolume);
        } else if (key && strcmp(key, "pan") == 0) {
            s->pan = number(-1.0f, 1.0f);
        } else if (key && strcmp(key, "pitch") == 0) {
            s->pitch = number(SoundLimits::kMinPitch, SoundLimits::kMaxPitch);
        } else if (key && strcmp(key, "looping") == 0) {
            if (lua_type(L, -1) != LUA_TBOOLEAN) script_error("%s must be a boolean, got %s", what, luaL_typename(L, -1));
            s->looping = lua_toboolean(L, -1) != 0;
        } else if (key && strcmp(key, "group") == 0) {
            if (lua_type(L, -1) != LUA_TSTRING) script_error("%s must be a string, got %s", what, luaL_typename(L, -1));
            *group = lua_tostring(L, -1);  // the table keeps the string during the call
        } else {
            // Any other key raises, naming it, or naming its type when it is not a string.
            script_error("%s: unknown option `%s' (volume, pan, pitch, looping, group)", fn,
                         key ? key : luaL_typename(L, k));
        }
        // Pops the value and leaves the key for lua_next.
        lua_pop(L, 1);
    }
}

}  // namespace

int Game::script_play_sound(lua_State* L, int self) {
    Sound* sound = nullptr;
    LCcheck(L, &sound, self + 1);
    Object* h;
    // A table selects the options path. Anything else is read as an integer flag, and an absent or
    // nil argument means 0.
    if (lua_type(L, self + 2) == LUA_TTABLE) {
        VoiceSettings s;
        const char* group = nullptr;
        // group stays null when the table does not set it; the seam chooses the group then.
        read_sound_options(L, self + 2, "play_sound", &s, &group);
        h = seam<GameAudio>().play_sound_with(sound, s, group);
    } else {
        int flag = 0;
        if (!lua_isnoneornil(L, self + 2)) LCcheck(L, &flag, self + 2);
        h = play_sound(sound, flag);
    }
    LCpush(L, h);
    return 1;
}

int Game::script_stream_sound(lua_State* L, int self) {
    const char* file = nullptr;
    long position = 0;
    LCcheck(L, &file, self + 1);
    // The position is required; the range check runs before any options are read.
    LCcheck(L, &position, self + 2);
    check_stream_position(position);
    Object* h;
    // Any third argument other than nil goes to read_sound_options, which raises unless it is a
    // table.
    if (!lua_isnoneornil(L, self + 3)) {
        VoiceSettings s;
        const char* group = nullptr;
        read_sound_options(L, self + 3, "stream_sound", &s, &group);
        h = seam<GameAudio>().stream_sound_with(file, position, s, group);
    } else {
        h = stream_sound(file, position);
    }
    LCpush(L, h);
    return 1;
}
long Game::current_sample() { return seam<GameAudio>().current_sample(); }
// Answers from the seam, which decides which pointers count as live sounds.
bool sound_is_live(const void* sound) { return seam<GameAudio>().holds_sound(sound); }

// The ZRAW entries and those marked Raw name the members above that take the Lua state and the
// index of self; the rest are called with converted arguments.
ZCLASS_OWN_FACTORY(Game, Object,
                   "The one game, the global `game`: it makes worlds and objects, loads "
                   "pictures, animations and sounds, and binds keys and the pointer to script "
                   "functions.")
    ZMADE_BY("by the engine: the global `game`")
    ZPROPERTY(stash,
              "A string slot for scripts to keep anything in; nil at first and never read "
              "by the engine. A number is stored as a string; nil cannot be written back.")
    ZPROPERTY(lua_path,
              "The `package.path` the engine set at start-up; writing it changes only "
              "this property, not `package.path`.")
    ZGETSET(max_frame_steps, get_max_frame_steps, set_max_frame_steps,
            "The most 5 ms update steps each world takes in one frame; 20 at first (the "
            "100 ms a frame may simulate), or what `--max-frame-steps` gave. A frame that "
            "runs long makes the next one take more steps; a lower bound lets an overloaded "
            "game slow down (time past the bound is dropped) instead of taking ever longer "
            "frames. At least 1.")
    ZMETHOD(create_world,
            "A new world with its own stage game object and a camera over the "
            "whole window; every frame the game updates and draws it after the "
            "worlds made before it.")
    ZMETHOD_NAMED("create_object", script_create_object, Raw,
                  "(class: classname) -> Object A new object of a class built from the game or "
                  "from any object (such as \"Matrix44\"), owned by the script value that "
                  "receives it. Errors for unknown names and for classes built from something "
                  "else (components need `go:add_component`, game objects `world:create_go`).")
    ZMETHOD(show_mouse_cursor, "(visible: boolean) Shows or hides the mouse pointer over the window.")
    ZRAW(set_keybinding,
         "(key: string, fn: function) -> boolean? Binds `fn` to a key: a one-character name is "
         "that character's key (\"x\" or \"X\", \"-\", \" \"), longer ones are engine key "
         "names (\"K_ESCAPE\", \"K_F1\", \"K_LEFTRIGHT\", \"K_PAD_A\"; see the key names). At "
         "the start of the next frame update `fn(value)` runs: 1 on a press (again on "
         "auto-repeat), 0 on release; the axis keys give -1 to 1 (K_LEFTRIGHT and K_UPDOWN 1 for "
         "Right or Up, -1 for Left or Down), the wheel keys the amount turned. Replaces the key's "
         "earlier binding. True, or nil for an unknown name or one of a key that never fires.")
    ZRAW(set_sibinding,
         "(source: string, fn: function) -> boolean? Binds `fn` to a pointer source: "
         "\"SI_MOUSE\", or \"SI_TOUCH1\" to \"SI_TOUCH5\", which are accepted but never fire at "
         "present. At the start of the next frame update `fn(x, y, dx, dy)` runs for every "
         "pointer move: position and motion in window pixels, y up. Replaces the source's "
         "earlier binding. True, or nil for an unknown name.")
    ZRAW(key_down,
         "(key: string) -> boolean Whether the key is held now (a wheel key: whether the wheel "
         "turned this frame), as of the last time the window's events were read, at the start of "
         "this frame. Takes the names `set_keybinding` does; errors for a name that never fires.")
    ZRAW(key_value,
         "(key: string) -> number The key's last value: what its binding was last given (an axis "
         "key's -1 to 1, a wheel key's amount this frame), 0 when released.")
    ZRAW(pointer,
         "(source?: string) -> number,number The last position of a pointer source "
         "(\"SI_MOUSE\" when left out) in window pixels, y up; 0, 0 until it first moves.")
    ZRAW(set_textbinding,
         "(fn: function?) Binds `fn` to typed text: while text input is on "
         "(`start_text_input`), `fn(text)` runs at the start of the next update with what the "
         "player typed, as UTF-8 (Shift, accents and input methods applied; one character or a "
         "few at a time). Backspace and Return stay keys. nil unbinds.")
    ZMETHOD(start_text_input,
            "Turns text input on: typed text reaches the `set_textbinding` function (and, where "
            "the desktop has one, an input method opens). Keys still fire their bindings.")
    ZMETHOD(stop_text_input, "Turns text input off, as it is when the game starts.")
    ZRAW(set_resizebinding,
         "(fn: function?) Binds `fn(width, height)` to changes of the window's size (a resizable "
         "window dragged, `set_window`, fullscreen): it runs at the start of the next update, "
         "after every camera that covered the whole window was made to cover the new one. nil "
         "unbinds.")
    ZRAW(window,
         "() -> table The settings in force, one field per key of `resources/conf.lua` (see "
         "Settings), `width` and `height` the window's real size now.")
    ZRAW(set_window,
         "(settings: table) Changes settings while the game runs: any keys of "
         "`resources/conf.lua` (`title`, `width`, `height`, `fullscreen`, `resizable`, `vsync`, "
         "`clear_color`, `fps_max`). Every value is checked first: a bad one is an error naming "
         "the key and nothing changes. A new size reaches the game through "
         "`set_resizebinding` once the window has it.")
    ZMETHOD(atlas,
            "(name) Loads the sprite atlas \"<name>.png\" with its table \"<name>.dat\" "
            "on the first request and keeps it for the game's life; later requests return "
            "the same atlas. Errors when the files cannot be loaded.")
    ZMETHOD(image,
            "(path) A picture file (PNG, JPEG, BMP or TGA) as an atlas of one entry, the whole "
            "picture, named after the file without its folder and extension: "
            "`game:atlas_entry(game:image(\"art/hero.png\"), \"hero\")`. Kept like `game:atlas`. "
            "Errors, naming the file, when it is missing or damaged.")
    ZMETHOD_NAMED("atlas_from_files", script_atlas_from_files, Raw,
                  "(paths: table) -> atlas The picture files of the list packed now into one atlas "
                  "(as `atlas_packer` packs a folder), an entry per file named after it without its "
                  "folder and extension, so they draw together: `game:atlas_from_files{\"a.png\", "
                  "\"b.png\"}`. Kept like `game:atlas`, by the list. Errors, naming the file, when "
                  "one is missing or damaged.")
    ZMETHOD_NAMED("atlas_entry", script_atlas_entry, Raw,
                  "(atlas: atlas, name: string) -> atlas_entry The first picture called `name` "
                  "in `atlas`, which may also be an atlas name (loaded as by `game:atlas`). "
                  "Errors, naming both, when the atlas holds no such picture.")
    ZMETHOD_NAMED("font", script_font, Raw,
                  "(path: string, pixel_size: integer) -> Font A new Font from a TrueType or "
                  "OpenType file, `pixel_size` pixels to the em (as LÖVE's `newFont`), for "
                  "CDrawText: UTF-8 text, any character the file has (others show its "
                  "missing-glyph box), with its kerning. Each call makes a new font; keep it. "
                  "Errors, naming the file and why, when it cannot be read or has no outlines "
                  "(a bitmap-only font).")
    ZMETHOD_NAMED("help", script_help, Raw,
                  "(name?: string) -> string What the script reference says of a class (\"GO\"), a "
                  "member (\"GO.pos\", \"GO:apply_force\") or a name such as a key or a callback; "
                  "without a name, the classes by group. Print it from a console or a key binding.")
    ZMETHOD_NAMED("stats", script_stats, Raw,
                  "() -> table The engine's figures of the last frame, by name: frame rate, where the "
                  "frame's time went, what it drew, what is alive and the memory held (see "
                  "Statistics keys). The overlay F3 shows lists the same numbers.")
    ZMETHOD_NAMED("show_stats", script_show_stats, Raw,
                  "(on?: boolean) -> boolean Shows (true) or hides (false) the statistics overlay "
                  "in the window's top-right corner; returns whether it was shown. F3 toggles it too.")
    ZMETHOD_NAMED("screenshot", script_screenshot, Raw,
                  "(path: string) Writes the window as a PNG file at `path` once this frame has "
                  "been drawn (with the overlay when it is shown). Errors at once when the path "
                  "cannot be written.")
    ZMETHOD_NAMED("save_dir", script_save_dir, Raw,
                  "() -> string The game's own writable folder, made on first use, ending in \"/\": "
                  "\"$XDG_DATA_HOME/zinder/<game>/\" (else \"~/.local/share/zinder/<game>/\"), "
                  "<game> being the game folder's name. Keep saved games and settings there with "
                  "`io.open(game:save_dir() .. \"save.txt\", \"w\")`.")
    ZMETHOD(animation,
            "(file, atlas_name, name) The skeletal animation `name` of the SCML file "
            "`file`, drawn with pictures of the atlas `atlas_name`. Files are loaded "
            "once and kept: the atlas of the first request for a file stays its "
            "atlas. Errors when the file or the animation cannot be found.")
    ZMETHOD(get_sound,
            "(file, gain) -> sound? Loads an Ogg Vorbis sound effect into memory (mono or "
            "stereo, converted to 44,100 Hz), its samples multiplied by `gain`, the file's "
            "base gain (1 as recorded; louder samples clip); each play's own volume is "
            "`play_sound`'s option. Sounds are kept by file name and gain: asking again "
            "returns the same sound. Errors when the file is missing or not Ogg Vorbis; nil "
            "when the engine runs without its audio system.")
    ZMETHOD_NAMED("play_sound", script_play_sound, Raw,
                  "(sound: sound, options?: table) -> AudioHandle? Starts `sound` now in "
                  "the \"effects\" group; its handle, or nil for a nil sound or without the audio "
                  "system. `options` may set volume, pan, pitch, looping and group (see Sound "
                  "option keys); an integer or boolean there is accepted and ignored. Errors "
                  "name the option for a value out of range.")
    ZMETHOD_NAMED("stream_sound", script_stream_sound, Raw,
                  "(file: string, position: integer, options?: table) -> AudioHandle? Plays an Ogg "
                  "Vorbis file (music) decoded from disk while it plays, in the \"music\" group "
                  "at 0.8 times its volume, its first sample at stream position `position` (see "
                  "`current_sample`; rounded up to even): the current sample starts it now, a "
                  "later one later, an earlier one that far into the file. `options` as for "
                  "`play_sound`; `looping = true` repeats it with no gap. Errors when the file is "
                  "missing or not Ogg Vorbis, or `position` is beyond 2^48 either way.")
    ZMETHOD(sound_volume,
            "(group) -> number The volume of a sound group: \"master\" (every sound), "
            "\"music\", \"effects\" or any name a sound was started in; 1 at first.")
    ZMETHOD(set_sound_volume,
            "(group, volume) Sets a sound group's volume, 0 to 8: every sound of the group, "
            "playing or started later, follows within a few milliseconds; \"master\" scales "
            "them all. One line for an options menu.")
    ZMETHOD(sound_handle,
            "(id) -> AudioHandle? The handle of the sound with that id (an "
            "AudioHandle's `handle`) until the frame after it ends; nil after "
            "that.")
    ZMETHOD(current_sample,
            "The sound output's stream position: 16-bit samples played since the "
            "device opened, two per stereo frame, 88,200 a second.")
ZCLASS_END

// ---- the game logic's hooks ------------------------------------------------------

void EngineHooks::create_game(const char* package_path) { game = new Game(package_path); }

// The pointer is cleared after deletion, so update_game must not run again until create_game.
void EngineHooks::destroy_game() {
    delete game;
    game = nullptr;
}

// Dereferences game without a check; create_game must have run first.
void EngineHooks::update_game(long ms) { game->update(ms); }

bool EngineHooks::quit_requested() {
    InputState_ state;
    // Reads the latest input state and reports whether a quit was recorded in it.
    inputstate_latest(&state);
    return state.quit != 0;
}
