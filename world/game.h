// Game: built once by the game logic at start-up and updated once per
// frame. It owns the script state and runs the start-up script, owns the
// worlds, caches sprite atlases and skeletal-animation entities by name
// (loaded through world/game_loaders.h), connects key and pointer input to
// script functions (world/input_bindings.h), and forwards sound requests to
// the audio system. Scripts see it as the global `game`.
//
// Start-up (the constructor, inside the render frame the game logic opens
// around it): a script state with the standard libraries and the given
// package path; globals `game`, `world` (a first world), `stage` (that
// world's stage game object) and `camera` (the stage's camera); then
// "resources/init.lua" is run and its global function `game_init` called.
//
// Input reaches scripts through the game's command queue (a CommandQueue,
// core/command_queue.h): a key or pointer binding, called by the input layer
// while events are pumped (possibly on another thread), copies its values
// into a pooled record and queues a command; the next update runs the
// queued commands oldest first, on the game thread, which calls the bound
// script functions. The queue is the only structure shared between
// threads.
//
// Every call from the engine into scripts goes through
// script/script_call.h, so a script error stops the program with its
// message and traceback.
#pragma once

#include <SDL.h>

#include <map>

#include "core/command_queue.h"
#include "core/gamelogic.h"
#include "core/memlib.h"
#include "script/ooc.h"
#include "world/game_audio.h"

class World;
class Game;
struct SpriteAtlas_;
struct SpriteAtlasEntry_;
class Entity;
class Animation;

class Game : public Object {
    ZREFLECTED
    // Both pools are used through the command queue's alloc_record and
    // free_record: bindings may run on another thread.
    FixedAllocator lk_alloc;   // binding activation and removal records
    FixedAllocator cmd_alloc;  // Command records of `commands`
    CommandQueue commands;     // input commands, run at the start of update
    lua_State* lua;
    LString* stash = nullptr;  // a string slot for scripts; never interpreted
    LString* lua_path = nullptr;
    std::map<const char*, SpriteAtlas_*, cmp_str> atlases;
    std::map<const char*, Entity*, cmp_str> entities;
    SimpleDLL worlds;        // creation order
    SimpleDLL key_bindings;  // newest first
    SimpleDLL si_bindings;   // newest first
    int text_ref;            // registry reference of the text function, or LUA_NOREF
    int resize_ref;          // registry reference of the resize function, or LUA_NOREF
    int window_width;        // the drawable's size the stage cameras were last fitted to
    int window_height;

    // The most update steps one world takes in one frame. A frame that
    // took longer than its steps simulate makes the next frame take more
    // steps, which makes it longer still; a bound below the default makes
    // an overloaded game slow down instead (the time past the bound is
    // dropped, as the frame clamp drops time past 100 ms). The default,
    // 20 steps of 5 ms, never binds under that clamp.
    static constexpr int kDefaultMaxFrameSteps = 20;
    int max_frame_steps = default_max_frame_steps();
    int get_max_frame_steps() const { return max_frame_steps; }
    // At least 1, else a script error naming the value.
    void set_max_frame_steps(int steps);
    // The bound a new game starts with: kDefaultMaxFrameSteps unless the
    // command line set another (at least 1).
    static int default_max_frame_steps();
    static void set_default_max_frame_steps(int steps);

    // Only the engine builds the game, from its script search path.
    using Owner = NoOwner;

    // `path` is a NUL-terminated script search path, or null.
    explicit Game(const char* path);
    ~Game() override;

    // One frame: queued commands oldest first, then every world (deleting
    // those marked), then messages left in inboxes move to the game's arena.
    virtual void update(long ms);

    World* create_world();
    // An instance of a class built from the game (or from any object),
    // owned only by the script that receives it (refcount 0); a script
    // error for classes built from anything else.
    Object* create_object(TypeInfo* type);
    // Its script form: refuses classes that are not built from the game.
    int script_create_object(lua_State* L, int self);
    void show_mouse_cursor(int flag);

    // Raw script methods: set_keybinding(key name, function) and
    // set_sibinding(source name, function); true, or nil for an unknown name.
    int set_keybinding(lua_State* L, int self);
    int set_sibinding(lua_State* L, int self);
    // set_textbinding(function or nil), set_resizebinding(function or nil).
    int set_textbinding(lua_State* L, int self);
    int set_resizebinding(lua_State* L, int self);
    void start_text_input();
    void stop_text_input();
    // Polling: key_down(name), key_value(name), pointer(source?) -> x, y.
    int key_down(lua_State* L, int self);
    int key_value(lua_State* L, int self);
    int pointer(lua_State* L, int self);
    // window() -> settings table; set_window(table) changes some.
    int window(lua_State* L, int self);
    int set_window(lua_State* L, int self);
    // The window's drawable is now width x height: stage cameras that
    // covered the old window cover the new one.
    void fit_cameras(int width, int height);

    // Sprite atlases by name: "<name>.png" and its table "<name>.dat",
    // loaded on the first request and kept until the game is destroyed.
    SpriteAtlas_* atlas(const char* name);
    // A picture file as a one-entry atlas, kept like an atlas (by its path).
    SpriteAtlas_* image(const char* path);
    // atlas_from_files{path, ...}: the picture files packed into one atlas
    // at load time, kept like an atlas (by the list of paths).
    int script_atlas_from_files(lua_State* L, int self);
    // The first entry of that name; fatal ("couldn't find %s in atlas")
    // when there is none.
    SpriteAtlasEntry_* atlas_entry(SpriteAtlas_* atlas, const char* entry);
    SpriteAtlasEntry_* atlas_entry(const char* atlas_name, const char* entry);
    // Its script form: atlas_entry(atlas or atlas name, entry name) gives
    // the entry table.
    int script_atlas_entry(lua_State* L, int self);
    // game:font(path, pixel_size): a new Font from a TrueType or OpenType
    // file (world/game_loaders.h's FontLoader makes it), owned by the script.
    int script_font(lua_State* L, int self);
    // game:help(name): the reference's answer for a class, member or name.
    int script_help(lua_State* L, int self);
    // The tools of world/game_tools.cpp: stats() -> table of figures,
    // show_stats(on?) -> was shown, screenshot(path), save_dir() -> folder.
    int script_stats(lua_State* L, int self);
    int script_show_stats(lua_State* L, int self);
    int script_screenshot(lua_State* L, int self);
    int script_save_dir(lua_State* L, int self);
    // Skeletal-animation entities by file name, kept the same way.
    Entity* scml_entity(const char* file, SpriteAtlas_* atlas);
    // The animation `name` of the entity in `file`, whose images are in the
    // atlas `atlas_name`; loading or look-up failures are script errors.
    Animation* animation(const char* file, const char* atlas_name, const char* name);

    Sound* get_sound(const char* file, float gain);
    Object* play_sound(Sound* sound, int flag);
    Object* stream_sound(const char* file, long position);
    // Raw script forms: play_sound(sound, flag or options) and
    // stream_sound(file, position, options?).
    int script_play_sound(lua_State* L, int self);
    int script_stream_sound(lua_State* L, int self);
    float sound_volume(const char* group);
    void set_sound_volume(const char* group, float volume);
    Object* sound_handle(long id);
    long current_sample();

    // Queues fn(arg) for the next update; callable from any thread.
    void enqueue_command(CommandFn fn, void* arg);
    // Runs the queued commands, oldest first (the start of every update).
    void evaluate_commands();

    // Messages waiting in inboxes move from the frame arena into the game's
    // own, to be delivered in the next frame.
    void carry_messages();

private:
    StackAllocator_* carry_[2];  // alternate frames; the older one is reused
    int carry_turn_ = 0;
    void update_frame(long ms);
    friend void game_update_protected(void* arg);
};

// The script start-up; run by the constructor.
void init_lua(Game* game);

// The game the game logic built; scripts see it as `game`.
extern Game* game;

// The game logic's hooks (core/gamelogic.h) for a program that runs a game:
// the start-up frame builds `game` from the script search path, every
// frame updates it, and the loop stops at the start of the frame after the
// event pump saw a quit event. The executable installs one at start-up.
class EngineHooks : public GameHooks {
public:
    void create_game(const char* package_path) override;
    void destroy_game() override;
    void update_game(long ms) override;
    bool quit_requested() override;
    // The statistics overlay (F3 toggles it) and the screenshots asked for
    // this frame (world/game_tools.cpp).
    void finish_frame() override;
};

// The statistics overlay: drawn over the game at the end of every frame
// while shown.
void stats_overlay_show(bool shown);
bool stats_overlay_shown();
