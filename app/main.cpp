// Entry point: read the command line, move into the game's folder, find the
// engine's own resource folder, build the engine singleton and its tasks,
// install the seams (core/seam.h) through which the lower layers reach the
// game, then run the game logic's frame loop on the main thread until the
// window system asks to quit. This is the one folder that depends on every
// layer.
//
//   zinder [GAME_FOLDER]    runs the game in GAME_FOLDER (default: here)
//   zinder --frames N ...   the same, quitting after N frames
//   zinder --watch ...      the same, starting the game again when a file changes
//   zinder --stats ...      the same, with the statistics overlay shown
//   zinder --max-frame-steps N ...   at most N update steps a frame
//   zinder --help | --version
//   zinder --api | --lua-definitions DIR
#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/error_screen.h"
#include "app/reload.h"
#include "app/watch.h"
#include "core/gamelogic.h"
#include "core/renderer.h"
#include "core/seam.h"
#include "core/utils.h"
#include "core/zinder.h"
#include "script/reference.h"
#include "script/script_heap.h"
#include "platform/lib_init.h"
#include "platform/settings.h"
#include "audio/sdl_audio.h"
#include "effects/spriter.h"
#include "platform/zinder_sdl.h"
#include "world/engine_audio.h"
#include "world/game.h"

#ifndef ZINDER_VERSION
#define ZINDER_VERSION "unknown"
#endif

namespace {

namespace fs = std::filesystem;

long frame_limit = -1;  // --frames N; negative: until the window is closed
bool watch_folder = false;  // --watch
bool show_stats = false;    // --stats
bool max_frame_steps_given = false;  // --max-frame-steps

void print_help(FILE* out, const char* engine_dir) {
    fprintf(out,
            "Usage: zinder [GAME_FOLDER]\n"
            "       zinder --help | --version\n"
            "       zinder --api | --lua-definitions DIR\n"
            "\n"
            "Runs the game in GAME_FOLDER, or in the current folder when none is\n"
            "given: the game starts with its resources/init.lua. Engine files\n"
            "(shaders, engine scripts) are looked up in the game folder, then in\n"
            "its zinder/engine_resources/, then in the engine's own resource folder.\n"
            "\n"
            "Options:\n"
            "  -h, --help     print this help and exit\n"
            "      --version  print the version and exit\n"
            "      --api      print the script reference (Markdown) and exit\n"
            "      --lua-definitions DIR\n"
            "                 write Lua language-server definitions of the script\n"
            "                 classes and globals into DIR and exit\n"
            "      --frames N run the game for N frames, then quit as when its window\n"
            "                 is closed (status 0): for a game's own checks and CI\n"
            "      --watch    start the game again, in the same window, when one of its\n"
            "                 scripts changes; a changed picture replaces its texture\n"
            "      --stats    show the statistics overlay from the start (F3 toggles it)\n"
            "      --max-frame-steps N\n"
            "                 at most N update steps of 5 ms a frame (default 20): an\n"
            "                 overloaded game slows down instead of taking ever longer\n"
            "                 frames (the game's max_frame_steps starts at N)\n"
            "\n"
            "Engine resource folder: %s\n",
            engine_dir ? engine_dir : "(none found)");
}

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The engine's own resource folder: installed beside the executable
// (ZINDER_RESOURCES_FROM_EXE, relative to its folder), or, for an
// executable that was not installed, the source tree's. Empty when neither
// exists; games then need their own zinder/engine_resources/.
std::string find_engine_resources() {
#ifdef ZINDER_RESOURCES_FROM_EXE
    if (char* base = SDL_GetBasePath()) {
        fs::path installed = fs::path(base) / ZINDER_RESOURCES_FROM_EXE;
        SDL_free(base);
        if (is_folder(installed)) return installed.lexically_normal().string();
    }
#endif
#ifdef ZINDER_SOURCE_RESOURCES
    if (is_folder(ZINDER_SOURCE_RESOURCES)) return ZINDER_SOURCE_RESOURCES;
#endif
    return std::string();
}

// Reads the command line and moves into the game folder. Returns -1 to go
// on and run the game, or the exit status to end with.
int read_command_line(int argc, char** argv, const std::string& engine_dir) {
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
            print_help(stdout, engine_dir.empty() ? nullptr : engine_dir.c_str());
            return 0;
        }
        if (strcmp(arg, "--version") == 0) {
            printf("zinder %s\n", ZINDER_VERSION);
            return 0;
        }
        if (strcmp(arg, "--api") == 0) {
            const std::string reference = zs::reference_markdown();
            fwrite(reference.data(), 1, reference.size(), stdout);
            return 0;
        }
        if (strcmp(arg, "--lua-definitions") == 0) {
            if (i + 1 >= argc) {
                fprintf(stderr, "zinder: --lua-definitions needs a folder\nTry 'zinder --help'.\n");
                return 2;
            }
            const std::string error = zs::write_lua_definitions(argv[i + 1]);
            if (!error.empty()) {
                fprintf(stderr, "zinder: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
        if (strcmp(arg, "--frames") == 0) {
            const char* count = i + 1 < argc ? argv[++i] : "";
            char* end = nullptr;
            errno = 0;
            const long frames = strtol(count, &end, 10);
            if (!*count || *end || frames < 0 || errno) {
                fprintf(stderr,
                        "zinder: --frames needs a number of frames (0 or more), not '%s'\n"
                        "Try 'zinder --help'.\n",
                        count);
                return 2;
            }
            frame_limit = frames;
            continue;
        }
        if (strcmp(arg, "--watch") == 0) {
            watch_folder = true;
            continue;
        }
        if (strcmp(arg, "--stats") == 0) {
            show_stats = true;
            continue;
        }
        if (strcmp(arg, "--max-frame-steps") == 0) {
            const char* count = i + 1 < argc ? argv[++i] : "";
            char* end = nullptr;
            errno = 0;
            const long steps = strtol(count, &end, 10);
            if (!*count || *end || steps < 1 || steps > 1000000 || errno) {
                fprintf(stderr,
                        "zinder: --max-frame-steps needs a number of steps (1 or more), not '%s'\n"
                        "Try 'zinder --help'.\n",
                        count);
                return 2;
            }
            Game::set_default_max_frame_steps(static_cast<int>(steps));
            max_frame_steps_given = true;
            continue;
        }
        if (arg[0] == '-') {
            fprintf(stderr, "zinder: unknown option '%s'\nTry 'zinder --help'.\n", arg);
            return 2;
        }
        if (folder) {
            fprintf(stderr, "zinder: one game folder at most, not '%s' and '%s'\nTry 'zinder --help'.\n",
                    folder, arg);
            return 2;
        }
        folder = arg;
    }
    if (folder && chdir(folder) != 0) {
        fprintf(stderr, "zinder: cannot run the game in '%s': %s\n", folder, strerror(errno));
        return 2;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string engine_dir = find_engine_resources();
    // The error screen's restart runs the same command line from here.
    std::error_code cwd_error;
    static const std::string start_dir = fs::current_path(cwd_error).string();
    int status = read_command_line(argc, argv, engine_dir);
    if (status >= 0) return status;
    if (!engine_dir.empty()) set_engine_resource_dir(engine_dir.c_str());
    static GameWatch watch;
    const bool watching = watch_folder && watch.start();
    error_screen_install(argv, start_dir.c_str(), watching ? &watch : nullptr);
    stats_overlay_show(show_stats);

    Zinder* engine = lib_init(argc, argv);
    // Which allocator the script state uses (mimalloc when its library is
    // installed, else the system's): it changes how scripts perform.
    fprintf(stderr, "INFO: script heap: %s\n", zs::script_heap_name());
    engine->renderer = sdl_nonthreaded_renderer(engine);
    DefaultGameLogic* logic = default_gamelogic(engine);
    logic->frame_limit = frame_limit;
    engine->logic = logic;
    SDLStreamingAudioSystem* audio_system = sdl_streaming_audio(engine);
    engine->audio = audio_system;

    // The game logic builds the Game (which runs the start-up script),
    // updates it once per frame and stops after the event pump saw a quit.
    static ReloadingHooks hooks(watching ? &watch : nullptr);
    seam_install<GameHooks>(&hooks);
    static EngineAudio audio;
    seam_install<GameAudio>(&audio);
    // Skeletal-animation files for the game's entity cache.
    spriter_install_loader();
    hooks.install_cache();

    // The game's settings (resources/conf.lua) shape the window; a bad one
    // is a warning, and its default stands.
    std::vector<std::string> warnings;
    read_game_settings(kSettingsFile, &game_settings(), &warnings);
    for (const std::string& w : warnings) fprintf(stderr, "WARNING: %s\n", w.c_str());
    // The command line's switches win over the game's own settings.
    if (!max_frame_steps_given) Game::set_default_max_frame_steps(game_settings().max_frame_steps);
    if (game_settings().stats) stats_overlay_show(true);

    // Window, GL context and GL state, on this thread: the non-threaded
    // renderer is never started as a thread.
    engine->renderer->initialize();
    // The audio device; without one the game runs silent.
    engine->audio->initialize();
    // A reload (--watch) ends the loop; the game is built again and the
    // loop goes on in the same window.
    for (;;) {
        logic->run();
        if (!hooks.reload_pending()) break;
        hooks.reload(logic);
    }
    // The engine, its window and its tasks live until the process ends; the
    // audio device stops first, so the mixer never runs while the process
    // destroys what it reads.
    audio_system->close_device();
    return 0;
}
