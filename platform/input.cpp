// Input tables, the SDL event pump and the key and source name lookups.
#include "platform/input.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "core/renderer.h"
#include "core/zinder.h"

KeyEntry_ keys[KEY_COUNT];
SIEntry_ sikeys[SI_COUNT];

// Written by the pump on the rendering thread, read by the game thread.
static std::atomic<int> g_quit{0};

// SDL key code -> engine key number; keys not listed produce no key events.
static std::map<int, int> sdl_remap_table;

void input_init() {
    for (KeyEntry_& k : keys) {
        delete k.binding;
        k = KeyEntry_{0, 0.0f, nullptr};
    }
    for (SIEntry_& s : sikeys) {
        delete s.binding;
        s = SIEntry_{SpatialInput{0, 0, 0, 0}, nullptr};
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
    KeyEntry_& k = keys[key];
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
    SIEntry_& s = sikeys[source];
    s.sample = *sample;
    if (s.binding) s.binding->activate(&s.sample);
}

void set_key_binding(KeyNumber key, Binding* binding) {
    KeyEntry_& k = keys[key];
    delete k.binding;
    k.down = 0;
    k.value = 0.0f;
    k.binding = binding;
}

void set_si_binding(SpatialInputNumber source, SpatialInputBinding* binding) {
    SIEntry_& s = sikeys[source];
    delete s.binding;
    s.binding = binding;
}

int mouse2kn(int button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return K_MOUSE1;
        case SDL_BUTTON_MIDDLE: return K_MOUSE3;
        case SDL_BUTTON_RIGHT: return K_MOUSE2;
        default: return K_MOUSE4;
    }
}

static void pump_key(const SDL_KeyboardEvent& e, bool down) {
    // Left and Down are the negative halves of their axes; a release of
    // either passes negative zero so that the sign still tells the side.
    const float positive = down ? 1.0f : 0.0f;
    const float negative = down ? -1.0f : -0.0f;
    switch (e.keysym.sym) {
        case SDLK_RIGHT: handle_key(K_LEFTRIGHT, positive); break;
        case SDLK_LEFT: handle_key(K_LEFTRIGHT, negative); break;
        case SDLK_UP: handle_key(K_UPDOWN, positive); break;
        case SDLK_DOWN: handle_key(K_UPDOWN, negative); break;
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
            case SDL_QUIT: g_quit.store(1); break;
            // Auto-repeat key downs count as key downs.
            case SDL_KEYDOWN: pump_key(e.key, true); break;
            case SDL_KEYUP: pump_key(e.key, false); break;
            case SDL_MOUSEBUTTONDOWN:
                handle_key(static_cast<KeyNumber>(mouse2kn(e.button.button)), 1.0f);
                break;
            case SDL_MOUSEBUTTONUP:
                handle_key(static_cast<KeyNumber>(mouse2kn(e.button.button)), 0.0f);
                break;
            default: break;  // wheel, text, joystick, touch and window events
        }
    }
    flush_move(&pending);
}

// ---- names ---------------------------------------------------------------

namespace {
struct KeyName {
    const char* name;
    int key;
};

const KeyName kFixedKeyNames[] = {
    {"K_TAB", K_TAB},
    {"K_ENTER", K_ENTER},
    {"K_ESCAPE", K_ESCAPE},
    {"K_SPACE", K_SPACE},
    {"K_BACKSPACE", K_BACKSPACE},
    {"K_LEFTRIGHT", K_LEFTRIGHT},
    {"K_UPDOWN", K_UPDOWN},
    {"K_LEFTRIGHT_SECONDARY", K_LEFTRIGHT_SECONDARY},
    {"K_UPDOWN_SECONDARY", K_UPDOWN_SECONDARY},
    {"K_ALT", K_ALT},
    {"K_CTRL", K_CTRL},
    {"K_SHIFT", K_SHIFT},
    {"K_INS", K_INS},
    {"K_DEL", K_DEL},
    {"K_PGDN", K_PGDN},
    {"K_PGUP", K_PGUP},
    {"K_HOME", K_HOME},
    {"K_END", K_END},
    {"K_MWHEELDOWN", K_MWHEELDOWN},
    {"K_MWHEELUP", K_MWHEELUP},
    {"K_PRINT_SCR", K_PRINT_SCR},
    {"K_RIGHT_ALT", K_RIGHT_ALT},
    {"K_LAST_KEY", K_LAST_KEY},
};

// Every key name, the numbered mouse and joystick buttons spelled out.
const std::map<std::string, int>& key_names() {
    static const std::map<std::string, int> names = [] {
        std::map<std::string, int> m;
        for (const KeyName& k : kFixedKeyNames) m[k.name] = k.key;
        for (int n = 1; n <= 8; ++n) m["K_MOUSE" + std::to_string(n)] = K_MOUSE1 + n - 1;
        for (int n = 1; n <= 27; ++n) m["K_JOY" + std::to_string(n)] = K_JOY1 + n - 1;
        return m;
    }();
    return names;
}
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
    if (strcmp(name, "SI_MOUSE") == 0) return SI_MOUSE;
    static const char* const touches[] = {"SI_TOUCH1", "SI_TOUCH2", "SI_TOUCH3", "SI_TOUCH4",
                                          "SI_TOUCH5"};
    for (int i = 0; i < 5; ++i)
        if (strcmp(name, touches[i]) == 0) return SI_TOUCH1 + i;
    return -1;
}
