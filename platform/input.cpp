// Input tables, the SDL event pump and the key and source name lookups.
#include "platform/input.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/renderer.h"
#include "core/zinder.h"
#include "script/doc_table.h"

KeyEntry keys[KEY_COUNT];
SIEntry sikeys[SI_COUNT];

// Written by the pump on the rendering thread, read by the game thread.
static std::atomic<int> g_quit{0};

// SDL key code -> engine key number; keys not listed produce no key events.
static std::map<int, int> sdl_remap_table;

void input_init() {
    for (KeyEntry& k : keys) {
        delete k.binding;
        k = KeyEntry{0, 0.0f, nullptr};
    }
    for (SIEntry& s : sikeys) {
        delete s.binding;
        s = SIEntry{SpatialInput{0, 0, 0, 0}, nullptr};
    }
    g_quit.store(0);
}

void sdl_remap_table_init() {
    for (int c = 'a'; c <= 'z'; ++c) sdl_remap_table[c] = c;
    for (int c = '0'; c <= '9'; ++c) sdl_remap_table[c] = c;
    sdl_remap_table[SDLK_RETURN] = K_ENTER;
    sdl_remap_table[SDLK_TAB] = K_TAB;
    sdl_remap_table[SDLK_BACKSPACE] = K_BACKSPACE;
    sdl_remap_table[SDLK_SPACE] = K_SPACE;
    sdl_remap_table[SDLK_LALT] = K_ALT;
    sdl_remap_table[SDLK_RALT] = K_ALT;
    sdl_remap_table[SDLK_LGUI] = K_ALT;
    sdl_remap_table[SDLK_RGUI] = K_ALT;
}

int sdl_remap(int sdl_keycode) {
    auto it = sdl_remap_table.find(sdl_keycode);
    return it == sdl_remap_table.end() ? -1 : it->second;
}

void inputstate_latest(InputState_* out) { out->quit = g_quit.load(); }

void handle_key(KeyNumber key, float value) {
    KeyEntry& k = keys[key];
    if (std::fabs(value) > 0.0f) {
        k.down = 1;
        k.value = value;
    } else {
        k.down = 0;
        k.value = 0.0f;
    }
    // The binding sees the value as passed: a release of Left or Down is -0.
    if (k.binding) k.binding->activate(value);
}

void handle_spatialinput(SpatialInputNumber source, SpatialInput* sample) {
    SIEntry& s = sikeys[source];
    s.sample = *sample;
    if (s.binding) s.binding->activate(&s.sample);
}

void set_key_binding(KeyNumber key, Binding* binding) {
    KeyEntry& k = keys[key];
    delete k.binding;
    k.down = 0;
    k.value = 0.0f;
    k.binding = binding;
}

void set_si_binding(SpatialInputNumber source, SpatialInputBinding* binding) {
    SIEntry& s = sikeys[source];
    delete s.binding;
    s.binding = binding;
}

int mouse2kn(int button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return K_MOUSE1;
        case SDL_BUTTON_MIDDLE:
            return K_MOUSE3;
        case SDL_BUTTON_RIGHT:
            return K_MOUSE2;
        default:
            return K_MOUSE4;
    }
}

static void pump_key(const SDL_KeyboardEvent& e, bool down) {
    // Left and Down are the negative halves of their axes; a release of
    // either passes negative zero so that the sign still tells the side.
    const float positive = down ? 1.0f : 0.0f;
    const float negative = down ? -1.0f : -0.0f;
    switch (e.keysym.sym) {
        case SDLK_RIGHT:
            handle_key(K_LEFTRIGHT, positive);
            break;
        case SDLK_LEFT:
            handle_key(K_LEFTRIGHT, negative);
            break;
        case SDLK_UP:
            handle_key(K_UPDOWN, positive);
            break;
        case SDLK_DOWN:
            handle_key(K_UPDOWN, negative);
            break;
        default: {
            int mapped = sdl_remap(e.keysym.sym);
            if (mapped >= 0) handle_key(static_cast<KeyNumber>(mapped), positive);
        }
    }
}

namespace {

// Mouse moves beyond a pump's allowance, merged, not yet handed to the
// binding. (The mouse is the one pointer source the pump reads.)
struct PendingMove {
    bool held = false;
    SpatialInput sample{0, 0, 0, 0};
};

void flush_move(PendingMove* pending) {
    if (!pending->held) return;
    pending->held = false;
    handle_spatialinput(SI_MOUSE, &pending->sample);
}

}  // namespace

void update_input_state() {
    const float height = static_cast<float>(ZINDER->renderer->height);
    // Every move a binding sees costs the game a queued record and a script
    // call, so a pump hands on at most POINTER_MOVES_PER_PUMP moves one by
    // one; later ones merge while they follow each other: their motions add
    // up and the latest position stands. A key or button event hands on the
    // merged move first, so a click still comes after the moves before it.
    int moves = 0;
    PendingMove pending;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_MOUSEMOTION) {
            SpatialInput sample{static_cast<float>(e.motion.x), height - static_cast<float>(e.motion.y),
                                static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)};
            if (moves < POINTER_MOVES_PER_PUMP) {
                ++moves;
                handle_spatialinput(SI_MOUSE, &sample);
            } else if (pending.held) {
                pending.sample.x = sample.x;
                pending.sample.y = sample.y;
                pending.sample.dx += sample.dx;
                pending.sample.dy += sample.dy;
            } else {
                pending.held = true;
                pending.sample = sample;
            }
            continue;
        }
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONDOWN ||
            e.type == SDL_MOUSEBUTTONUP)
            flush_move(&pending);
        switch (e.type) {
            case SDL_QUIT:
                g_quit.store(1);
                break;
            // Auto-repeat key downs count as key downs.
            case SDL_KEYDOWN:
                pump_key(e.key, true);
                break;
            case SDL_KEYUP:
                pump_key(e.key, false);
                break;
            case SDL_MOUSEBUTTONDOWN:
                handle_key(static_cast<KeyNumber>(mouse2kn(e.button.button)), 1.0f);
                break;
            case SDL_MOUSEBUTTONUP:
                handle_key(static_cast<KeyNumber>(mouse2kn(e.button.button)), 0.0f);
                break;
            default:
                break;  // wheel, text, joystick, touch and window events
        }
    }
    flush_move(&pending);
}

// ---- names ---------------------------------------------------------------

namespace {
// A key name with the line the script reference prints for it: what fires
// it and the value its binding function gets. Keys the pump above never
// delivers say so.
struct KeyName {
    const char* name;
    int key;
    const char* text;
};

const KeyName kKeyNames[] = {
    {"K_TAB", K_TAB, "Tab: 1 down (again while it repeats), 0 up. Same key as \"\\t\"."},
    {"K_ENTER", K_ENTER,
     "Return (not the keypad's Enter): 1 down (again while it repeats), 0 up. Same key as "
     "\"\\r\"."},
    {"K_ESCAPE", K_ESCAPE, "Escape. Never fires yet: the window's Escape key is not passed on."},
    {"K_SPACE", K_SPACE, "Space bar: 1 down (again while it repeats), 0 up. Same key as \" \"."},
    {"K_BACKSPACE", K_BACKSPACE, "Backspace: 1 down (again while it repeats), 0 up."},
    {"K_LEFTRIGHT", K_LEFTRIGHT,
     "The Left and Right arrows as one axis: 1 when Right goes down, -1 when Left does (again "
     "while held), 0 when Right comes up, -0 when Left does (`1 / v < 0` tells them apart). "
     "Each arrow reports alone: releasing one while the other is held still sends its 0."},
    {"K_UPDOWN", K_UPDOWN,
     "The Up and Down arrows as one axis: 1 when Up goes down, -1 when Down does (again while "
     "held), 0 when Up comes up, -0 when Down does. Each arrow reports alone."},
    {"K_LEFTRIGHT_SECONDARY", K_LEFTRIGHT_SECONDARY,
     "A second left-right axis. Never fires yet: no key or device is mapped to it."},
    {"K_UPDOWN_SECONDARY", K_UPDOWN_SECONDARY,
     "A second up-down axis. Never fires yet: no key or device is mapped to it."},
    {"K_ALT", K_ALT,
     "Either Alt key, and either system key (Windows, Command): 1 down, 0 up. Releasing one of "
     "them sends 0 even while another is held."},
    {"K_CTRL", K_CTRL, "Control. Never fires yet: the window's Control keys are not passed on."},
    {"K_SHIFT", K_SHIFT, "Shift. Never fires yet: the window's Shift keys are not passed on."},
    {"K_INS", K_INS, "Insert. Never fires yet: the window's Insert key is not passed on."},
    {"K_DEL", K_DEL, "Delete. Never fires yet: the window's Delete key is not passed on."},
    {"K_PGDN", K_PGDN, "Page Down. Never fires yet: the window's Page Down key is not passed on."},
    {"K_PGUP", K_PGUP, "Page Up. Never fires yet: the window's Page Up key is not passed on."},
    {"K_HOME", K_HOME, "Home. Never fires yet: the window's Home key is not passed on."},
    {"K_END", K_END, "End. Never fires yet: the window's End key is not passed on."},
    {"K_MOUSE1", K_MOUSE1,
     "Left mouse button: 1 down, 0 up. The pointer's position comes through `SI_MOUSE`."},
    {"K_MOUSE2", K_MOUSE2, "Right mouse button: 1 down, 0 up."},
    {"K_MOUSE3", K_MOUSE3, "Middle mouse button: 1 down, 0 up."},
    {"K_MOUSE4", K_MOUSE4,
     "Every other mouse button (the side buttons, all on this one name): 1 down, 0 up."},
    {"K_MOUSE5", K_MOUSE5, "Mouse button 5. Never fires yet: extra buttons all fire `K_MOUSE4`."},
    {"K_MOUSE6", K_MOUSE6, "Mouse button 6. Never fires yet: extra buttons all fire `K_MOUSE4`."},
    {"K_MOUSE7", K_MOUSE7, "Mouse button 7. Never fires yet: extra buttons all fire `K_MOUSE4`."},
    {"K_MOUSE8", K_MOUSE8, "Mouse button 8. Never fires yet: extra buttons all fire `K_MOUSE4`."},
    {"K_MWHEELDOWN", K_MWHEELDOWN,
     "Mouse wheel turned down. Never fires yet: wheel events are not passed on."},
    {"K_MWHEELUP", K_MWHEELUP, "Mouse wheel turned up. Never fires yet: wheel events are not passed on."},
    {"K_PRINT_SCR", K_PRINT_SCR,
     "Print Screen. Never fires yet: the window's Print Screen key is not passed on."},
    {"K_RIGHT_ALT", K_RIGHT_ALT, "Right Alt on its own. Never fires yet: Right Alt fires `K_ALT`."},
    {"K_LAST_KEY", K_LAST_KEY,
     "The highest key number (254), accepted as a name; no key has it, so it never fires."},
};

// Joystick buttons 1 to 27, spelled out by key_names().
constexpr int kJoystickButtons = K_JOY27 - K_JOY1 + 1;
const char* const kJoystickText = "Joystick buttons 1 to 27. Never fire yet: joystick events are not read.";

// Every key name, the numbered joystick buttons spelled out.
const std::map<std::string, int>& key_names() {
    static const std::map<std::string, int> names = [] {
        std::map<std::string, int> m;
        for (const KeyName& k : kKeyNames) m[k.name] = k.key;
        for (int n = 1; n <= kJoystickButtons; ++n) m["K_JOY" + std::to_string(n)] = K_JOY1 + n - 1;
        return m;
    }();
    return names;
}

void fill_key_docs(std::vector<zs::DocEntry>& out) {
    for (const KeyName& k : kKeyNames) out.push_back({k.name, "fun(value)", k.text});
    out.push_back({"K_JOY1 ... K_JOY27", "fun(value)", kJoystickText});
    // Single characters name the key of that character code (find_keynumber).
    out.push_back({"\"a\" ... \"z\"", "fun(value)",
                   "Letter keys, lower case only: 1 down (again while it repeats), 0 up. \"A\" "
                   "is accepted but never fires (Shift does not change the key)."});
    out.push_back({"\"0\" ... \"9\"", "fun(value)",
                   "The digit keys of the main row (not the keypad): 1 down (again while it "
                   "repeats), 0 up."});
    out.push_back({"other single characters", "fun(value)",
                   "Any other one-character name is the key numbered by its byte: \" \", "
                   "\"\\t\", \"\\r\" and \"\\127\" are Space, Tab, Return and Backspace, and a "
                   "byte from 128 up is the named key of that number (\"\\187\" is `K_MOUSE1`). "
                   "Capitals and punctuation are accepted but never fire yet."});
}

const zs::DocTable key_docs(
    "keys", "Input", "Key names",
    "The names `game:set_keybinding(name, fn)` accepts. Names are case-sensitive; an unknown "
    "one makes it return nil and bind nothing. Binding a key again replaces its function. "
    "`fn(value)` gets one number per event, at the start of the game's next update, in the "
    "order the events came. Names marked \"never fires yet\" are accepted, but the window "
    "never delivers them.",
    &fill_key_docs);

// The pointer sources, by number.
struct SourceName {
    const char* name;
    int source;
    const char* text;
};

const SourceName kSourceNames[] = {
    {"SI_MOUSE", SI_MOUSE,
     "The mouse, on every move: `fn(x, y, dx, dy)`, the position in window pixels from the "
     "bottom-left corner (y up) and the motion since the previous move. Clicks come through "
     "`K_MOUSE1` to `K_MOUSE4`, not here. Past 256 moves between two frames, moves in a row "
     "merge into one call (motions added, the latest position)."},
    {"SI_TOUCH1", SI_TOUCH1, "First touch point. Never fires yet: touch events are not read."},
    {"SI_TOUCH2", SI_TOUCH2, "Second touch point. Never fires yet: touch events are not read."},
    {"SI_TOUCH3", SI_TOUCH3, "Third touch point. Never fires yet: touch events are not read."},
    {"SI_TOUCH4", SI_TOUCH4, "Fourth touch point. Never fires yet: touch events are not read."},
    {"SI_TOUCH5", SI_TOUCH5, "Fifth touch point. Never fires yet: touch events are not read."},
};

void fill_source_docs(std::vector<zs::DocEntry>& out) {
    for (const SourceName& s : kSourceNames) out.push_back({s.name, "fun(x, y, dx, dy)", s.text});
}

const zs::DocTable source_docs(
    "pointer_sources", "Input", "Pointer sources",
    "The names `game:set_sibinding(name, fn)` accepts (exact, upper case); an unknown one makes "
    "it return nil and bind nothing. Binding a source again replaces its function. `fn` gets "
    "four numbers per sample, at the start of the game's next update: window pixels, not world "
    "units.",
    &fill_source_docs);
}  // namespace

int find_keynumber(const char* name) {
    if (!name || !*name) return -1;
    if (!name[1]) {
        // Byte 255 would index past the key table.
        int code = static_cast<unsigned char>(name[0]);
        return code <= K_LAST_KEY ? code : -1;
    }
    const auto& names = key_names();
    auto it = names.find(name);
    return it == names.end() ? -1 : it->second;
}

int find_sinumber(const char* name) {
    if (!name) return -1;
    for (const SourceName& s : kSourceNames)
        if (strcmp(name, s.name) == 0) return s.source;
    return -1;
}
