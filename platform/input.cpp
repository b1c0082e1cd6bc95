// Input tables, the SDL event pump and the key and source name lookups.
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/renderer.h"
#include "core/zinder.h"
#include "platform/zinder_sdl.h"
#include "script/doc_table.h"

KeyEntry keys[KEY_COUNT];
SIEntry sikeys[SI_COUNT];

// Written by the pump on the rendering thread, read by the game thread.
static std::atomic<int> g_quit{0};

// SDL key code -> engine key number; keys not listed produce no key events.
static std::map<int, int>& remap_table() {
    static std::map<int, int> table;
    return table;
}

static TextBinding* g_text_binding = nullptr;
static ResizeBinding* g_resize_binding = nullptr;

void input_init() {
    for (KeyEntry& k : keys) {
        delete k.binding;
        k = KeyEntry{0, 0.0f, nullptr};
    }
    for (SIEntry& s : sikeys) {
        delete s.binding;
        s = SIEntry{SpatialInput{0, 0, 0, 0}, nullptr};
    }
    set_text_binding(nullptr);
    set_resize_binding(nullptr);
    g_quit.store(0);
}

void sdl_remap_table_init() {
    std::map<int, int>& table = remap_table();
    if (!table.empty()) return;
    // SDL reports a printable key by the character it types without Shift,
    // never an upper-case letter: each is the key of its own character.
    for (int c = '!'; c <= '~'; ++c)
        if (c < 'A' || c > 'Z') table[c] = c;
    const std::pair<int, int> named[] = {
        {SDLK_RETURN, K_ENTER},     {SDLK_TAB, K_TAB},          {SDLK_BACKSPACE, K_BACKSPACE},
        {SDLK_SPACE, K_SPACE},      {SDLK_ESCAPE, K_ESCAPE},    {SDLK_LALT, K_ALT},
        {SDLK_RALT, K_ALT},         {SDLK_LGUI, K_ALT},         {SDLK_RGUI, K_ALT},
        {SDLK_LCTRL, K_CTRL},       {SDLK_RCTRL, K_CTRL},       {SDLK_LSHIFT, K_SHIFT},
        {SDLK_RSHIFT, K_SHIFT},     {SDLK_INSERT, K_INS},       {SDLK_DELETE, K_DEL},
        {SDLK_HOME, K_HOME},        {SDLK_END, K_END},          {SDLK_PAGEUP, K_PGUP},
        {SDLK_PAGEDOWN, K_PGDN},    {SDLK_PRINTSCREEN, K_PRINT_SCR},
    };
    for (const auto& n : named) table[n.first] = n.second;
    const int function_keys[] = {SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4,  SDLK_F5,  SDLK_F6,
                                 SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12};
    for (int i = 0; i < 12; ++i) table[function_keys[i]] = K_F1 + i;
}

int sdl_remap(int sdl_keycode) {
    sdl_remap_table_init();
    const std::map<int, int>& table = remap_table();
    auto it = table.find(sdl_keycode);
    return it == table.end() ? -1 : it->second;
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

void set_text_binding(TextBinding* binding) {
    delete g_text_binding;
    g_text_binding = binding;
}

void set_resize_binding(ResizeBinding* binding) {
    delete g_resize_binding;
    g_resize_binding = binding;
}

void text_input_start() { SDL_StartTextInput(); }
void text_input_stop() { SDL_StopTextInput(); }
bool text_input_on() { return SDL_IsTextInputActive() == SDL_TRUE; }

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
            // Right Alt is also a key of its own (AltGr on many layouts).
            if (e.keysym.sym == SDLK_RALT) handle_key(K_RIGHT_ALT, positive);
        }
    }
}

namespace {

// ---- gamepads ------------------------------------------------------------------

// The engine key of each SDL game-controller axis, and whether SDL's
// direction is turned round so that up is positive, as on K_UPDOWN.
struct PadAxis {
    KeyNumber key;
    bool flip;
};
const PadAxis kPadAxes[SDL_CONTROLLER_AXIS_MAX] = {
    {K_LEFTRIGHT_SECONDARY, false}, {K_UPDOWN_SECONDARY, true},  {K_PAD_RIGHTX, false},
    {K_PAD_RIGHTY, true},           {K_PAD_LEFTTRIGGER, false}, {K_PAD_RIGHTTRIGGER, false},
};

// Buttons SDL's game-controller API has, each on K_JOY1 + its number.
constexpr int kPadButtons = SDL_CONTROLLER_BUTTON_MAX < K_JOY27 - K_JOY1 + 1 ? SDL_CONTROLLER_BUTTON_MAX
                                                                              : K_JOY27 - K_JOY1 + 1;

// An open pad and what it holds, so that unplugging it releases that.
struct Pad {
    SDL_JoystickID id;
    SDL_GameController* controller;
    unsigned long held;  // bit n: button n is down
    float axes[SDL_CONTROLLER_AXIS_MAX];
};

// Changes only when a pad comes or goes, never in an ordinary frame.
std::vector<Pad>& pads() {
    static std::vector<Pad> open;
    return open;
}

Pad* find_pad(SDL_JoystickID id) {
    for (Pad& p : pads())
        if (p.id == id) return &p;
    return nullptr;
}

void pad_added(int device_index) {
    SDL_GameController* c = SDL_GameControllerOpen(device_index);
    if (!c) {
        fprintf(stderr, "WARNING: a gamepad could not be opened: %s\n", SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (find_pad(id)) {  // SDL may announce a pad twice at start-up
        SDL_GameControllerClose(c);
        return;
    }
    pads().push_back(Pad{id, c, 0, {0, 0, 0, 0, 0, 0}});
}

// Releases whatever the pad held, then forgets it.
void pad_removed(SDL_JoystickID id) {
    std::vector<Pad>& open = pads();
    for (size_t i = 0; i < open.size(); ++i) {
        if (open[i].id != id) continue;
        Pad pad = open[i];
        open.erase(open.begin() + long(i));
        for (int b = 0; b < kPadButtons; ++b)
            if (pad.held & (1ul << b)) handle_key(static_cast<KeyNumber>(K_JOY1 + b), 0.0f);
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            if (pad.axes[a] != 0.0f) handle_key(kPadAxes[a].key, 0.0f);
        SDL_GameControllerClose(pad.controller);
        return;
    }
}

void pad_button(const SDL_ControllerButtonEvent& e, bool down) {
    Pad* pad = find_pad(e.which);
    if (!pad || e.button >= kPadButtons) return;  // gone already, or a button with no key
    if (down)
        pad->held |= 1ul << e.button;
    else
        pad->held &= ~(1ul << e.button);
    handle_key(static_cast<KeyNumber>(K_JOY1 + e.button), down ? 1.0f : 0.0f);
}

// ---- events that merge ------------------------------------------------------------

// Mouse moves beyond a pump's allowance, wheel turns in one direction and
// pad axis moves, merged, not yet handed to their bindings. Any other kind
// of event hands them on first, so the order of kinds is kept. (The mouse
// is the one pointer source the pump reads.)
struct Pending {
    bool move_held = false;
    SpatialInput move{0, 0, 0, 0};
    KeyNumber wheel = K_MWHEELUP;
    float wheel_amount = 0.0f;  // 0: none held
    bool axis_held[SDL_CONTROLLER_AXIS_MAX] = {};
    float axis[SDL_CONTROLLER_AXIS_MAX] = {};
};

enum class Kind { Move, Wheel, Axis, Other };

void flush(Pending* p, Kind keep) {
    if (keep != Kind::Move && p->move_held) {
        p->move_held = false;
        handle_spatialinput(SI_MOUSE, &p->move);
    }
    if (keep != Kind::Wheel && p->wheel_amount != 0.0f) {
        const float amount = p->wheel_amount;
        p->wheel_amount = 0.0f;
        handle_key(p->wheel, amount);
    }
    if (keep != Kind::Axis)
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            if (p->axis_held[a]) {
                p->axis_held[a] = false;
                handle_key(kPadAxes[a].key, p->axis[a]);
            }
}

void merge_wheel(Pending* p, const SDL_MouseWheelEvent& e) {
    float amount = e.preciseY != 0.0f ? e.preciseY : float(e.y);
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
    if (amount == 0.0f) return;  // a sideways turn
    const KeyNumber key = amount > 0 ? K_MWHEELUP : K_MWHEELDOWN;
    if (p->wheel_amount != 0.0f && p->wheel != key) flush(p, Kind::Other);
    p->wheel = key;
    p->wheel_amount += std::fabs(amount);
}

void merge_axis(Pending* p, const SDL_ControllerAxisEvent& e) {
    Pad* pad = find_pad(e.which);
    if (!pad || e.axis >= SDL_CONTROLLER_AXIS_MAX) return;
    float v = std::max(-1.0f, std::min(1.0f, float(e.value) / 32767.0f));
    if (kPadAxes[e.axis].flip && v != 0.0f) v = -v;
    pad->axes[e.axis] = v;
    p->axis_held[e.axis] = true;
    p->axis[e.axis] = v;
}

// The wheel keys are down for the frame the wheel turned in.
void settle_wheel() {
    for (KeyNumber k : {K_MWHEELUP, K_MWHEELDOWN}) {
        keys[k].down = 0;
        keys[k].value = 0.0f;
    }
}

Kind kind_of(Uint32 type) {
    switch (type) {
        case SDL_MOUSEMOTION:
            return Kind::Move;
        case SDL_MOUSEWHEEL:
            return Kind::Wheel;
        case SDL_CONTROLLERAXISMOTION:
            return Kind::Axis;
        default:
            return Kind::Other;
    }
}

// Events the pump does not read hand on nothing and need not keep order.
bool is_read(Uint32 type) {
    switch (type) {
        case SDL_QUIT:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_TEXTINPUT:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_WINDOWEVENT:
            return true;
        default:
            return false;
    }
}

}  // namespace

int gamepads_open() { return int(pads().size()); }

void update_input_state() {
    const float height = static_cast<float>(ZINDER->renderer->height);
    settle_wheel();
    // Every move a binding sees costs the game a queued record and a script
    // call, so a pump hands on at most POINTER_MOVES_PER_PUMP moves one by
    // one; later ones merge while they follow each other: their motions add
    // up and the latest position stands. Wheel turns and pad axes merge
    // the same way from the first.
    int moves = 0;
    Pending pending;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        const Kind kind = kind_of(e.type);
        if (kind == Kind::Other && !is_read(e.type)) continue;
        flush(&pending, kind);
        if (e.type == SDL_MOUSEMOTION) {
            SpatialInput sample{static_cast<float>(e.motion.x), height - static_cast<float>(e.motion.y),
                                static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)};
            if (moves < POINTER_MOVES_PER_PUMP) {
                ++moves;
                handle_spatialinput(SI_MOUSE, &sample);
            } else if (pending.move_held) {
                pending.move.x = sample.x;
                pending.move.y = sample.y;
                pending.move.dx += sample.dx;
                pending.move.dy += sample.dy;
            } else {
                pending.move_held = true;
                pending.move = sample;
            }
            continue;
        }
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
            case SDL_MOUSEWHEEL:
                merge_wheel(&pending, e.wheel);
                break;
            case SDL_TEXTINPUT:
                if (g_text_binding) g_text_binding->activate(e.text.text);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                pad_added(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                pad_removed(e.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                pad_button(e.cbutton, true);
                break;
            case SDL_CONTROLLERBUTTONUP:
                pad_button(e.cbutton, false);
                break;
            case SDL_CONTROLLERAXISMOTION:
                merge_axis(&pending, e.caxis);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && window_size_changed() && g_resize_binding)
                    g_resize_binding->activate(static_cast<int>(ZINDER->renderer->width),
                                               static_cast<int>(ZINDER->renderer->height));
                break;
            default:
                break;
        }
    }
    flush(&pending, Kind::Other);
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
    {"K_ESCAPE", K_ESCAPE, "Escape: 1 down (again while it repeats), 0 up."},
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
     "A gamepad's left stick across: -1 (left) to 1 (right) as it moves, 0 centred. Same key as "
     "`K_PAD_LEFTX`."},
    {"K_UPDOWN_SECONDARY", K_UPDOWN_SECONDARY,
     "A gamepad's left stick up and down: -1 (down) to 1 (up) as it moves, 0 centred. Same key "
     "as `K_PAD_LEFTY`."},
    {"K_ALT", K_ALT,
     "Either Alt key, and either system key (Windows, Command): 1 down, 0 up. Releasing one of "
     "them sends 0 even while another is held."},
    {"K_CTRL", K_CTRL, "Either Control key: 1 down (again while it repeats), 0 up."},
    {"K_SHIFT", K_SHIFT, "Either Shift key: 1 down (again while it repeats), 0 up."},
    {"K_INS", K_INS, "Insert: 1 down (again while it repeats), 0 up."},
    {"K_DEL", K_DEL, "Delete (the key, not Backspace): 1 down (again while it repeats), 0 up."},
    {"K_PGDN", K_PGDN, "Page Down: 1 down (again while it repeats), 0 up."},
    {"K_PGUP", K_PGUP, "Page Up: 1 down (again while it repeats), 0 up."},
    {"K_HOME", K_HOME, "Home: 1 down (again while it repeats), 0 up."},
    {"K_END", K_END, "End: 1 down (again while it repeats), 0 up."},
    {"K_MOUSE1", K_MOUSE1,
     "Left mouse button: 1 down, 0 up. The pointer's position comes through `SI_MOUSE`."},
    {"K_MOUSE2", K_MOUSE2, "Right mouse button: 1 down, 0 up."},
    {"K_MOUSE3", K_MOUSE3, "Middle mouse button: 1 down, 0 up."},
    {"K_MOUSE4", K_MOUSE4,
     "Every other mouse button (the side buttons, all on this one name): 1 down, 0 up."},
    {"K_MWHEELDOWN", K_MWHEELDOWN,
     "Mouse wheel turned towards the player: the amount turned (1 a notch; fractions on smooth "
     "wheels), turns in a row between two frames added up. `game:key_down` is true for the "
     "frame it turned in."},
    {"K_MWHEELUP", K_MWHEELUP, "Mouse wheel turned away from the player: as `K_MWHEELDOWN`."},
    {"K_PRINT_SCR", K_PRINT_SCR,
     "Print Screen: 1 down, 0 up (many desktops take the press for themselves)."},
    {"K_RIGHT_ALT", K_RIGHT_ALT,
     "Right Alt on its own (AltGr on many layouts): 1 down, 0 up. It fires `K_ALT` as well."},
    {"K_PAD_RIGHTX", K_PAD_RIGHTX, "A gamepad's right stick across: -1 (left) to 1 (right), 0 centred."},
    {"K_PAD_RIGHTY", K_PAD_RIGHTY, "A gamepad's right stick up and down: -1 (down) to 1 (up), 0 centred."},
    {"K_PAD_LEFTTRIGGER", K_PAD_LEFTTRIGGER, "A gamepad's left trigger: 0 (let go) to 1 (pulled all the way)."},
    {"K_PAD_RIGHTTRIGGER", K_PAD_RIGHTTRIGGER, "A gamepad's right trigger: 0 (let go) to 1 (pulled all the way)."},
};

// Other names of keys above: the left stick's axes by the pad's names.
const KeyName kAliases[] = {
    {"K_PAD_LEFTX", K_LEFTRIGHT_SECONDARY, "A gamepad's left stick across: as `K_LEFTRIGHT_SECONDARY`."},
    {"K_PAD_LEFTY", K_UPDOWN_SECONDARY, "A gamepad's left stick up and down: as `K_UPDOWN_SECONDARY`."},
};

// The gamepad's buttons by SDL's game-controller numbers, from K_JOY1 up:
// positions on an Xbox-style pad (A at the bottom of the four).
const char* const kPadButtonNames[] = {
    "A", "B", "X", "Y", "BACK", "GUIDE", "START", "LEFTSTICK", "RIGHTSTICK", "LEFTSHOULDER",
    "RIGHTSHOULDER", "DPAD_UP", "DPAD_DOWN", "DPAD_LEFT", "DPAD_RIGHT", "MISC1", "PADDLE1", "PADDLE2",
    "PADDLE3", "PADDLE4", "TOUCHPAD",
};
constexpr int kNamedPadButtons = int(sizeof kPadButtonNames / sizeof kPadButtonNames[0]);
static_assert(kNamedPadButtons <= K_JOY27 - K_JOY1 + 1, "pad buttons fit the K_JOY keys");
const char* const kPadButtonText[kNamedPadButtons] = {
    "bottom face button", "right face button", "left face button", "top face button",
    "Back button (Select, View)", "Guide button (Home, the logo)", "Start button (Menu)",
    "left stick, pressed in", "right stick, pressed in", "left shoulder button",
    "right shoulder button", "d-pad up", "d-pad down", "d-pad left", "d-pad right",
    "extra button (Share, Capture, Mute)", "back paddle 1", "back paddle 2", "back paddle 3",
    "back paddle 4", "touchpad, pressed",
};

constexpr int kFunctionKeys = K_F12 - K_F1 + 1;

// Every key name, the numbered keys spelled out.
const std::map<std::string, int>& key_names() {
    static const std::map<std::string, int> names = [] {
        std::map<std::string, int> m;
        for (const KeyName& k : kKeyNames) m[k.name] = k.key;
        for (const KeyName& k : kAliases) m[k.name] = k.key;
        for (int n = 1; n <= kFunctionKeys; ++n) m["K_F" + std::to_string(n)] = K_F1 + n - 1;
        for (int n = 1; n <= kNamedPadButtons; ++n) {
            m["K_JOY" + std::to_string(n)] = K_JOY1 + n - 1;
            m[std::string("K_PAD_") + kPadButtonNames[n - 1]] = K_JOY1 + n - 1;
        }
        return m;
    }();
    return names;
}

// Which keys some event produces: what the remap table maps to, the
// arrows' axes, the pointer's buttons and wheel, the pads.
const std::vector<bool>& firing_keys() {
    static const std::vector<bool> fires = [] {
        std::vector<bool> f(KEY_COUNT, false);
        sdl_remap_table_init();
        for (const auto& entry : remap_table()) f[size_t(entry.second)] = true;
        for (int k : {K_LEFTRIGHT, K_UPDOWN, K_MOUSE1, K_MOUSE2, K_MOUSE3, K_MOUSE4, K_MWHEELUP,
                      K_MWHEELDOWN, K_RIGHT_ALT})
            f[size_t(k)] = true;
        for (const PadAxis& a : kPadAxes) f[size_t(a.key)] = true;
        for (int b = 0; b < kPadButtons && b < kNamedPadButtons; ++b) f[size_t(K_JOY1 + b)] = true;
        return f;
    }();
    return fires;
}

void fill_key_docs(std::vector<zs::DocEntry>& out) {
    for (const KeyName& k : kKeyNames) out.push_back({k.name, "fun(value)", k.text});
    for (const KeyName& k : kAliases) out.push_back({k.name, "fun(value)", k.text});
    out.push_back({"K_F1 ... K_F12", "fun(value)",
                   "The function keys F1 to F12 (numbers 149 to 160): 1 down (again while it "
                   "repeats), 0 up. Some desktops keep a few for themselves."});
    // The pad's buttons, one line each: the texts live as long as the program.
    static std::vector<std::string> names, texts;
    if (names.empty())
        for (int n = 0; n < kNamedPadButtons; ++n) {
            names.push_back(std::string("K_PAD_") + kPadButtonNames[n]);
            texts.push_back(std::string("A gamepad's ") + kPadButtonText[n] + ": 1 down, 0 up. Same key as `K_JOY" +
                            std::to_string(n + 1) + "`.");
        }
    for (int n = 0; n < kNamedPadButtons; ++n) out.push_back({names[size_t(n)].c_str(), "fun(value)", texts[size_t(n)].c_str()});
    out.push_back({"K_JOY1 ... K_JOY21", "fun(value)",
                   "The gamepad buttons by number, in the order of the `K_PAD_` names above "
                   "(`K_JOY1` is `K_PAD_A`). Every pad plugged in fires the same keys; a pad "
                   "unplugged releases (0) what it held. `K_JOY22` to `K_JOY27` are refused: no "
                   "pad has them."});
    // Single characters name the key of that character code (find_keynumber).
    out.push_back({"\"a\" ... \"z\"", "fun(value)",
                   "Letter keys: 1 down (again while it repeats), 0 up. Upper case names the same "
                   "key (\"A\" is \"a\"): Shift does not change the key, and `K_SHIFT` tells it."});
    out.push_back({"\"0\" ... \"9\"", "fun(value)",
                   "The digit keys of the main row (not the keypad): 1 down (again while it "
                   "repeats), 0 up."});
    out.push_back({"punctuation", "fun(value)",
                   "A key that types a punctuation character without Shift is named by it: "
                   "\"-\", \"=\", \"[\", \"]\", \";\", \"'\", \",\", \".\", \"/\", "
                   "\"\\\\\", \"`\" on a US keyboard, and whatever another layout types (\"!\", "
                   "\"<\", ...). 1 down (again while it repeats), 0 up. For what the player typed "
                   "(with Shift, accents, other scripts), use `game:set_textbinding`."});
    out.push_back({"other single characters", "fun(value)",
                   "\" \", \"\\t\", \"\\r\", \"\\27\" and \"\\127\" are Space, Tab, "
                   "Return, Escape and Backspace, and a byte from 128 up is the named key of "
                   "that number (\"\\187\" is `K_MOUSE1`)."});
}

const zs::DocTable key_docs(
    "keys", "Input", "Key names",
    "The names `game:set_keybinding(name, fn)`, `game:key_down(name)` and "
    "`game:key_value(name)` accept. Names are case-sensitive but for single letters; an "
    "unknown name, or one of a key that never fires, makes `set_keybinding` return nil and "
    "bind nothing. Binding a key again replaces its function. `fn(value)` gets one number per "
    "event, at the start of the game's next update, in the order the events came.",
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

bool key_fires(int key) { return key >= 0 && key < KEY_COUNT && firing_keys()[size_t(key)]; }

int find_keynumber(const char* name) {
    if (!name || !*name) return -1;
    int key = -1;
    if (!name[1]) {
        // A capital names the key of its letter: no key event is a capital.
        int code = static_cast<unsigned char>(name[0]);
        key = code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code;
    } else {
        const auto& names = key_names();
        auto it = names.find(name);
        if (it != names.end()) key = it->second;
    }
    return key_fires(key) ? key : -1;
}

int find_sinumber(const char* name) {
    if (!name) return -1;
    for (const SourceName& s : kSourceNames)
        if (strcmp(name, s.name) == 0) return s.source;
    return -1;
}
