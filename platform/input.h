// Key, pointer, gamepad and text input. Window events are drained once per
// rendered frame (update_input_state), translated into engine key numbers
// with a value or into pointer samples, stored in two fixed tables and
// handed at once to the binding registered for that key or source; games
// react through bindings and may also read the tables (the game's
// key_down, key_value and pointer). Gamepads are read through SDL's game
// controller API: every pad's buttons are the K_JOY keys and its sticks and
// triggers axis keys, pads come and go while the game runs, and a pad that
// goes releases what it held. Typed text reaches the text binding while a
// game has started text input. A change of the window's size reaches the
// resize binding. A quit request from the window system sets a flag that
// is never cleared and ends the frame loop.
//
// The tables are written on the thread that renders; the quit flag is also
// read by the game thread, so it is an atomic.
#pragma once

// Engine key codes, 0..254. Printable keys use their lower-case character code.
enum KeyNumber {
    K_TAB = 9,
    K_ENTER = 13,
    K_ESCAPE = 27,
    K_SPACE = 32,
    K_BACKSPACE = 127,
    K_LEFTRIGHT = 133,  // +1 while Right is held, -1 while Left is held
    K_UPDOWN = 134,     // +1 for Up, -1 for Down
    K_LEFTRIGHT_SECONDARY = 135,  // the gamepad's left stick, -1 (left) .. 1 (right)
    K_UPDOWN_SECONDARY = 136,     // the gamepad's left stick, -1 (down) .. 1 (up)
    K_ALT = 140,
    K_CTRL = 141,
    K_SHIFT = 142,
    K_INS = 143,
    K_DEL = 144,
    K_PGDN = 145,
    K_PGUP = 146,
    K_HOME = 147,
    K_END = 148,
    K_F1 = 149,
    K_F12 = 160,  // K_F1 + n - 1 names function key n
    K_PAD_RIGHTX = 161,        // right stick, -1 (left) .. 1 (right)
    K_PAD_RIGHTY = 162,        // right stick, -1 (down) .. 1 (up)
    K_PAD_LEFTTRIGGER = 163,   // 0 (released) .. 1 (pulled in)
    K_PAD_RIGHTTRIGGER = 164,
    K_MOUSE1 = 187,
    K_MOUSE2 = 188,
    K_MOUSE3 = 189,
    K_MOUSE4 = 190,
    K_MOUSE5 = 191,
    K_MOUSE6 = 192,
    K_MOUSE7 = 193,
    K_MOUSE8 = 194,
    K_MWHEELDOWN = 195,
    K_MWHEELUP = 196,
    K_JOY1 = 197,
    K_JOY27 = 223,  // K_JOY1 + n names SDL game controller button n (A is 0)
    K_PRINT_SCR = 252,
    K_RIGHT_ALT = 253,
    K_LAST_KEY = 254,
};

// Pointer sources; 0 is not used.
enum SpatialInputNumber {
    SI_MOUSE = 1,
    SI_TOUCH1 = 2,
    SI_TOUCH2 = 3,
    SI_TOUCH3 = 4,
    SI_TOUCH4 = 5,
    SI_TOUCH5 = 6,
};

constexpr int KEY_COUNT = K_LAST_KEY + 1;
constexpr int SI_COUNT = SI_TOUCH5 + 1;

// One pointer sample in window pixels, y up; dx, dy the motion of this event.
struct SpatialInput {
    float x;
    float y;
    float dx;
    float dy;
};

// The snapshot the game logic reads.
struct InputState_ {
    int quit;  // nonzero once the window system asked to quit
};

// Receives one key's values. The key table owns its bindings.
class Binding {
public:
    virtual ~Binding() = default;
    virtual void activate(float value) = 0;
};

// Receives the text typed while text input is on, as UTF-8; the text is
// valid only during the call.
class TextBinding {
public:
    virtual ~TextBinding() = default;
    virtual void activate(const char* utf8) = 0;
};

// Hears that the window's drawable changed size (already in the renderer).
class ResizeBinding {
public:
    virtual ~ResizeBinding() = default;
    virtual void activate(int width, int height) = 0;
};

// Receives one pointer source's samples. The sample points into the spatial
// table and is valid only during the call.
class SpatialInputBinding {
public:
    virtual ~SpatialInputBinding() = default;
    virtual void activate(SpatialInput* sample) = 0;
};

struct KeyEntry {
    int down;     // 1 while the last value was nonzero
    float value;  // the last value; 0 after a release
    Binding* binding;
};

struct SIEntry {
    SpatialInput sample;  // the last sample
    SpatialInputBinding* binding;
};

extern KeyEntry keys[KEY_COUNT];
extern SIEntry sikeys[SI_COUNT];

// Creates both tables: every key entry zeroed, no bindings, quit flag clear.
// Bindings left from an earlier call are deleted.
void input_init();

// Fills the SDL key remap table (every printable key by its character,
// Return, Tab, Backspace, Space, Escape, the modifiers, the editing and
// function keys). Run by the platform initializer; the look-ups fill it
// themselves when they come first.
void sdl_remap_table_init();

// The engine key number an SDL key code maps to, or -1 if it is not mapped.
int sdl_remap(int sdl_keycode);

// Pointer moves a pump hands to bindings one by one; further moves in the
// same pump merge while they follow each other (motions summed, the latest
// position kept), so a flood of moves between two frames (a slow load with
// the mouse moving) costs the game a bounded number of calls.
constexpr int POINTER_MOVES_PER_PUMP = 256;

// Drains the SDL event queue and hands every event to its key or source.
// Wheel turns, like pointer moves, merge while they follow each other
// (their amounts summed), and so do gamepad axis moves (the latest value of
// each axis kept); keys, buttons and text are handed on one by one. The
// wheel keys read as down, with the turn's amount, until the next pump.
void update_input_state();

void inputstate_latest(InputState_* out);

void handle_key(KeyNumber key, float value);
void handle_spatialinput(SpatialInputNumber source, SpatialInput* sample);

// Replaces (and deletes) the previous binding; null leaves the key unbound.
void set_key_binding(KeyNumber key, Binding* binding);
void set_si_binding(SpatialInputNumber source, SpatialInputBinding* binding);
void set_text_binding(TextBinding* binding);
void set_resize_binding(ResizeBinding* binding);

// Typed text reaches the text binding only between these two (off at start).
void text_input_start();
void text_input_stop();
bool text_input_on();

// Gamepads open now.
int gamepads_open();

// "x" -> 'x', "X" -> 'x', "K_TAB" -> 9; -1 for null, empty or unknown
// names and for names of keys that no event ever produces.
int find_keynumber(const char* name);
// True when some event produces `key`.
bool key_fires(int key);
// "SI_MOUSE" -> 1, "SI_TOUCH1".."SI_TOUCH5" -> 2..6; -1 otherwise.
int find_sinumber(const char* name);
// SDL mouse button -> K_MOUSE1 (left), K_MOUSE3 (middle), K_MOUSE2 (right), else K_MOUSE4.
int mouse2kn(int button);
