// Game: built once by the game logic at start-up and updated once per
// frame. It owns the script state and runs the start-up script, owns the
// worlds, caches sprite atlases and skeletal-animation entities by name,
// connects key and pointer input to script functions, and forwards sound
// requests to the audio system. Scripts see it as the global `game`.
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
#include "platform/input.h"
#include "script/ooc.h"
#include "world/game_audio.h"
#include "world/links.h"
#include "script/script_type.h"

class World;
class Game;
struct SpriteAtlas_;
struct SpriteAtlasEntry_;
class Entity;
class Animation;

// A function bound to a key. The script function is held by a registry
// reference of its own, which is released through the command queue when
// the binding is destroyed, after every activation queued before that.
class LuaKeyBinding : public Binding {
public:
    Game* game;
    Link_<LuaKeyBinding> node;  // in the game's key_bindings
    KeyNumber key;
    int function_ref;

    LuaKeyBinding(Game* game, KeyNumber key, int function_ref);
    ~LuaKeyBinding() override;
    void activate(float value) override;
};

// A function bound to a pointer source; called with x, y, dx, dy.
class LuaSIBinding : public SpatialInputBinding {
public:
    Game* game;
    Link_<LuaSIBinding> node;  // in the game's si_bindings
    SpatialInputNumber number;
    int function_ref;

    LuaSIBinding(Game* game, SpatialInputNumber number, int function_ref);
    ~LuaSIBinding() override;
    void activate(SpatialInput* sample) override;
};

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

    // Sprite atlases by name: "<name>.png" and its table "<name>.dat",
    // loaded on the first request and kept until the game is destroyed.
    SpriteAtlas_* atlas(const char* name);
    // The first entry of that name; fatal ("couldn't find %s in atlas")
    // when there is none.
    SpriteAtlasEntry_* atlas_entry(SpriteAtlas_* atlas, const char* entry);
    SpriteAtlasEntry_* atlas_entry(const char* atlas_name, const char* entry);
    // Its script form: atlas_entry(atlas or atlas name, entry name) gives
    // the entry table.
    int script_atlas_entry(lua_State* L, int self);
    // game:help(name): the reference's answer for a class, member or name.
    int script_help(lua_State* L, int self);
    // Skeletal-animation entities by file name, kept the same way.
    Entity* scml_entity(const char* file, SpriteAtlas_* atlas);
    // The animation `name` of the entity in `file`, whose images are in the
    // atlas `atlas_name`; loading or look-up failures are script errors.
    Animation* animation(const char* file, const char* atlas_name, const char* name);

    Sound* get_sound(const char* file, float gain);
    Object* play_sound(Sound* sound, int flag);
    Object* stream_sound(const char* file, long position);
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


// Where the game's atlas and entity caches get what they hold; a seam
// (core/seam.h). The base versions are the engine's own atlas loader
// (spriteatlas_load with "png", spriteatlas_free) and no entity loader: the
// skeletal-animation code installs one. Tests install their own to watch
// the caches without GL.
class GameLoaders {
public:
    virtual ~GameLoaders() = default;
    virtual SpriteAtlas_* load_atlas(const char* name);
    virtual void free_atlas(SpriteAtlas_* atlas);
    // Fatal ("no entity loader to load %s") until one is installed.
    virtual Entity* load_entity(const char* file, SpriteAtlas_* atlas);
    virtual void free_entity(Entity* /*entity*/) {}
    // The entity's animation of that name; a script error when there is
    // none (always, until a loader is installed).
    virtual Animation* find_animation(Entity* entity, const char* name);
    // True when `animation` is an animation of an entity this loader loaded
    // and has not freed.
    virtual bool holds_animation(const void* /*animation*/) { return false; }
    virtual void describe_animation(const Animation* /*animation*/, unsigned* length_ms, bool* looping) {
        *length_ms = 0;
        *looping = false;
    }
};

// The script form of an animation: a table with "length" (seconds),
// "looping" (boolean) and "animation" (a light userdata of the record). A
// null animation reads as nil. Writing takes a table ("no animation-table
// at %d" otherwise) and only its "animation" field, which must be an
// animation of an entity the game loaded; a table without one (an empty
// table) clears the value.
bool animation_is_live(const void* animation);
template <>
struct zs::ScriptType<Animation*> {
    static const char* name() { return "animation"; }
};
template <>
struct LuaValue<Animation*> {
    static void check(lua_State* L, Animation** out, int index);
    static void push(lua_State* L, const Animation* animation);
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
    void update_game(long ms) override;
    bool quit_requested() override;
};
