// Input: real SDL events pushed into SDL's queue and drained by the pump,
// the key and pointer tables, bindings and the name lookups; gamepads come
// from SDL's virtual joystick, which needs no device.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/zinder.h"
#include "platform/input.h"
#include "platform/zinder_sdl.h"

namespace {

// Records every value it receives; tells its owner when it is deleted.
class RecordingBinding : public Binding {
public:
    // Every value passed to activate, in call order. Vector comparisons treat -0.0f and 0.0f as
    // equal, so a test that cares about a sign checks it with std::signbit.
    std::vector<float> values;
    // Optional flag that the destructor sets, so a test can see that set_key_binding or
    // set_si_binding deleted the binding it replaced; null means nothing is reported.
    bool* deleted;
    explicit RecordingBinding(bool* d = nullptr) : deleted(d) {}
    ~RecordingBinding() override {
        if (deleted) *deleted = true;
    }
    void activate(float value) override { values.push_back(value); }
};

class RecordingSIBinding : public SpatialInputBinding {
public:
    // Copies of each sample as it was at the moment of the call.
    std::vector<SpatialInput> samples;
    // The addresses handed to activate, so a test can check that the binding gets the table's own
    // sample and not a temporary.
    std::vector<SpatialInput*> pointers;
    bool* deleted;
    explicit RecordingSIBinding(bool* d = nullptr) : deleted(d) {}
    ~RecordingSIBinding() override {
        if (deleted) *deleted = true;
    }
    void activate(SpatialInput* s) override {
        samples.push_back(*s);
        pointers.push_back(s);
    }
};

// Only type, state and sym are set; every other field stays zero. An ASSERT in a void helper ends
// only the helper, so a failed push is recorded as a failure while the calling test goes on.
void push_key(SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// SDL's event field for the button is a Uint8, hence the narrowing.
void push_button(int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Positions and motions are in window terms, y growing downward; the tests expect the pump to flip
// both.
void push_motion(int x, int y, int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// An event with nothing but its type, for events the pump should ignore and for SDL_QUIT.
void push_type(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Both wheel fields are filled. int() truncates toward zero, so 0.5 gives y 0, and the expected
// amounts of 1.5 and 2.5 below can only come from preciseY.
void push_wheel(float amount, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = int(amount);
    e.wheel.preciseY = amount;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// e is zero-initialised and at most size - 1 bytes are copied, so the text stays terminated even
// when a longer string is cut short.
void push_text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

class RecordingTextBinding : public TextBinding {
public:
    // Each text is copied into a std::string, so it outlives the call.
    std::vector<std::string> texts;
    void activate(const char* utf8) override { texts.push_back(utf8); }
};

// True only if every entry in the key table is released with value 0. -0.0f compares equal to
// 0.0f, so a negative-zero value still counts as idle.
bool all_keys_idle() {
    for (const KeyEntry& k : keys)
        if (k.down != 0 || k.value != 0.0f) return false;
    return true;
}

// The pump reads the window height from the engine's renderer; a renderer
// that was never initialised has no window but has its 1280 x 720 size.
class InputTest : public ::testing::Test {
protected:
    // Runs once per suite and starts only SDL's event subsystem. The null checks keep a Zinder or
    // renderer that was already built earlier in the same test program.
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        if (!ZINDER) ZINDER = new Zinder();
        if (!ZINDER->renderer) ZINDER->renderer = sdl_nonthreaded_renderer(ZINDER);
    }
    // Pumping before flushing moves any events SDL still holds into the queue, so the flush drops
    // them as well and each test sees only the events it pushes itself.
    void SetUp() override {
        input_init();
        sdl_remap_table_init();
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { input_init(); }  // deletes the bindings, clears quit
};

}  // namespace

TEST_F(InputTest, KeysReachTheirEngineNumbersWithSignedValues) {
    struct Case {
        SDL_Keycode sym;
        int key;
        // The expected value on press. It is ±1 for the arrows, whose two keys share one axis, and
        // 1 for the others.
        float press;  // release gives 0 with the same sign
    };
    const Case cases[] = {
        {SDLK_RIGHT, K_LEFTRIGHT, 1},
        {SDLK_LEFT, K_LEFTRIGHT, -1},
        {SDLK_UP, K_UPDOWN, 1},
        {SDLK_DOWN, K_UPDOWN, -1},
        {SDLK_a, 'a', 1},
        {SDLK_z, 'z', 1},
        {SDLK_0, '0', 1},
        {SDLK_9, '9', 1},
        {SDLK_RETURN, K_ENTER, 1},
        {SDLK_TAB, K_TAB, 1},
        {SDLK_BACKSPACE, K_BACKSPACE, 1},
        {SDLK_SPACE, K_SPACE, 1},
        {SDLK_LALT, K_ALT, 1},
        {SDLK_RALT, K_ALT, 1},
        {SDLK_LGUI, K_ALT, 1},
        {SDLK_RGUI, K_ALT, 1},
        {SDLK_ESCAPE, K_ESCAPE, 1},
        {SDLK_LSHIFT, K_SHIFT, 1},
        {SDLK_RSHIFT, K_SHIFT, 1},
        {SDLK_LCTRL, K_CTRL, 1},
        {SDLK_RCTRL, K_CTRL, 1},
        {SDLK_INSERT, K_INS, 1},
        {SDLK_DELETE, K_DEL, 1},
        {SDLK_HOME, K_HOME, 1},
        {SDLK_END, K_END, 1},
        {SDLK_PAGEUP, K_PGUP, 1},
        {SDLK_PAGEDOWN, K_PGDN, 1},
        {SDLK_F1, K_F1, 1},
        {SDLK_F12, K_F12, 1},
        {SDLK_PRINTSCREEN, K_PRINT_SCR, 1},
        {SDLK_MINUS, '-', 1},
        {SDLK_SEMICOLON, ';', 1},
        {SDLK_BACKSLASH, '\\', 1},
        {SDLK_EXCLAIM, '!', 1},
    };
    // A single pump drains SDL's whole queue. The press and the release are therefore pumped
    // separately, so the table can be checked in between.
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sym));
        // set_key_binding takes ownership. Setting nullptr at the end of the loop deletes the
        // binding, as ReplacingABindingDeletesTheOldOne shows.
        auto* binding = new RecordingBinding();
        set_key_binding(static_cast<KeyNumber>(c.key), binding);

        push_key(c.sym, true);
        update_input_state();
        EXPECT_EQ(keys[c.key].down, 1);
        EXPECT_EQ(keys[c.key].value, c.press);

        push_key(c.sym, false);
        update_input_state();
        EXPECT_EQ(keys[c.key].down, 0);
        EXPECT_EQ(keys[c.key].value, 0.0f);

        ASSERT_EQ(binding->values.size(), 2u);
        EXPECT_EQ(binding->values[0], c.press);
        // EXPECT_EQ sees -0.0f and 0.0f as equal, so the sign of the release is checked on its own
        // below.
        EXPECT_EQ(binding->values[1], 0.0f);
        // A release of Left or Down reaches the binding as negative zero.
        EXPECT_EQ(std::signbit(binding->values[1]), c.press < 0);
        // Several cases share a key (four keys map to K_ALT, two each to K_SHIFT and K_CTRL).
        // Unbinding gives the next case a fresh binding with an empty record.
        set_key_binding(static_cast<KeyNumber>(c.key), nullptr);
    }
}

// Right Alt is K_ALT, as it always was, and also a key of its own.
TEST_F(InputTest, RightAltFiresBothAltKeys) {
    auto* alt = new RecordingBinding();
    auto* right = new RecordingBinding();
    set_key_binding(K_ALT, alt);
    set_key_binding(K_RIGHT_ALT, right);
    // Right Alt down and up, then Left Alt down, all in one pump. K_ALT sees all three events in
    // order; K_RIGHT_ALT sees only the right key's two.
    push_key(SDLK_RALT, true);
    push_key(SDLK_RALT, false);
    push_key(SDLK_LALT, true);
    update_input_state();
    EXPECT_EQ(alt->values, (std::vector<float>{1, 0, 1}));
    EXPECT_EQ(right->values, (std::vector<float>{1, 0}));
}

TEST_F(InputTest, UnmappedKeysAndOtherEventsChangeNothing) {
    const SDL_Keycode ignored[] = {SDLK_CAPSLOCK, SDLK_KP_ENTER, SDLK_F13, SDLK_MUTE, SDLK_APPLICATION};
    for (SDL_Keycode sym : ignored) {
        push_key(sym, true);
        push_key(sym, false);
    }
    push_type(SDL_TEXTINPUT);  // no text binding
    push_type(SDL_JOYBUTTONDOWN);
    push_type(SDL_FINGERDOWN);
    push_type(SDL_CONTROLLERBUTTONDOWN);  // of a pad that was never plugged in
    push_type(SDL_CONTROLLERAXISMOTION);
    // One pump drains all the ignored events together. Afterwards the table must still be idle and
    // quit unset.
    update_input_state();
    EXPECT_TRUE(all_keys_idle());
    InputState_ state;
    inputstate_latest(&state);
    EXPECT_EQ(state.quit, 0);
}

TEST_F(InputTest, ReleasingOneArrowZeroesTheAxisWhileTheOtherIsHeld) {
    auto* axis = new RecordingBinding();
    set_key_binding(K_LEFTRIGHT, axis);
    // Right then Left pressed in one pump: the axis takes the value of the key pressed last, -1.
    push_key(SDLK_RIGHT, true);
    push_key(SDLK_LEFT, true);
    update_input_state();
    EXPECT_EQ(keys[K_LEFTRIGHT].value, -1.0f);
    // Releasing Left zeroes the axis and marks it up even though Right is still held. The
    // binding's third value is a negative zero, as with any Left release.
    push_key(SDLK_LEFT, false);
    update_input_state();
    EXPECT_EQ(keys[K_LEFTRIGHT].value, 0.0f);
    EXPECT_EQ(keys[K_LEFTRIGHT].down, 0);
    EXPECT_EQ(axis->values, (std::vector<float>{1.0f, -1.0f, -0.0f}));
}

TEST_F(InputTest, MouseButtonsReachTheirKeys) {
    struct Case {
        int button;
        int key;
    };
    // X1 and X2 both map to K_MOUSE4, so a single binding on it sees either button.
    const Case cases[] = {{SDL_BUTTON_LEFT, K_MOUSE1},
                          {SDL_BUTTON_MIDDLE, K_MOUSE3},
                          {SDL_BUTTON_RIGHT, K_MOUSE2},
                          {SDL_BUTTON_X1, K_MOUSE4},
                          {SDL_BUTTON_X2, K_MOUSE4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(mouse2kn(c.button), c.key);
        auto* binding = new RecordingBinding();
        set_key_binding(static_cast<KeyNumber>(c.key), binding);
        push_button(c.button, true);
        update_input_state();
        EXPECT_EQ(keys[c.key].down, 1);
        EXPECT_EQ(keys[c.key].value, 1.0f);
        push_button(c.button, false);
        update_input_state();
        EXPECT_EQ(keys[c.key].down, 0);
        EXPECT_EQ(binding->values, (std::vector<float>{1.0f, 0.0f}));
        set_key_binding(static_cast<KeyNumber>(c.key), nullptr);
    }
}

// The window is 720 high, so y becomes 720 - y and dy becomes -yrel. For example, window y 0 with
// yrel 4 gives y 720 and dy -4; window y 719 with yrel -5 gives y 1 and dy 5.
TEST_F(InputTest, MouseMotionFlipsYAndTheRelativeY) {
    auto* mouse = new RecordingSIBinding();
    set_si_binding(SI_MOUSE, mouse);
    push_motion(10, 0, 3, 4);
    push_motion(1279, 719, -2, -5);
    update_input_state();

    ASSERT_EQ(mouse->samples.size(), 2u);
    const SpatialInput& top = mouse->samples[0];
    EXPECT_EQ(top.x, 10.0f);
    EXPECT_EQ(top.y, 720.0f);
    EXPECT_EQ(top.dx, 3.0f);
    EXPECT_EQ(top.dy, -4.0f);
    const SpatialInput& bottom = mouse->samples[1];
    EXPECT_EQ(bottom.x, 1279.0f);
    EXPECT_EQ(bottom.y, 1.0f);
    EXPECT_EQ(bottom.dx, -2.0f);
    EXPECT_EQ(bottom.dy, 5.0f);
    // The binding is handed the table's own copy, which keeps the last sample.
    EXPECT_EQ(mouse->pointers[1], &sikeys[SI_MOUSE].sample);
    EXPECT_EQ(sikeys[SI_MOUSE].sample.y, 1.0f);
}

// A flood of moves between two frames (a slow load with the mouse moving):
// the pump hands on its allowance of moves one by one, then merges the
// moves that follow each other into one (motions summed, the last position
// kept); a button event in between still comes after the moves before it.
TEST_F(InputTest, AFloodOfMovesBeyondThePumpsAllowanceMerges) {
    struct Case {
        const char* what;
        int moves;
        // The click is pushed just before the move with this index, so exactly click_after moves
        // come before it.
        int click_after;         // a left-button press after this many moves; -1 for none
        std::vector<int> calls;  // moves per call, in order; 0 stands for the click
    };
    const int n = POINTER_MOVES_PER_PUMP;
    // With n = POINTER_MOVES_PER_PUMP: exactly n moves give n single calls; 5000 moves give n
    // single calls and then one call of 5000 - n; n + 40 moves with a click after n + 10 give n
    // single calls, then 10 merged, then the click, then 30 merged.
    const Case cases[] = {
        {"within the allowance", n, -1, std::vector<int>(size_t(n), 1)},
        {"5,000 moves", 5000, -1,
         [&] {
             std::vector<int> v(size_t(n), 1);
             v.push_back(5000 - n);
             return v;
         }()},
        {"a click among the merged moves", n + 40, n + 10,
         [&] {
             std::vector<int> v(size_t(n), 1);
             v.insert(v.end(), {10, 0, 30});
             return v;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> calls;  // as above, from what the bindings saw
        struct Mouse : SpatialInputBinding {
            std::vector<int>* calls;
            std::vector<SpatialInput> samples;
            void activate(SpatialInput* s) override {
                samples.push_back(*s);
                // Since each move has dx 1, a merged call's dx is the number of moves it merged,
                // and that number is what gets recorded.
                calls->push_back(int(s->dx));  // every move below has dx 1
            }
        };
        struct Click : Binding {
            std::vector<int>* calls;
            void activate(float value) override {
                if (value > 0) calls->push_back(0);
            }
        };
        // Each case gets fresh bindings that write to its local calls vector through a pointer.
        // The set_*_binding(nullptr) calls at the end of the loop delete them before that vector
        // goes away.
        auto* mouse = new Mouse();
        mouse->calls = &calls;
        auto* click = new Click();
        click->calls = &calls;
        set_si_binding(SI_MOUSE, mouse);
        set_key_binding(K_MOUSE1, click);
        for (int i = 0; i < c.moves; ++i) {
            if (i == c.click_after) push_button(SDL_BUTTON_LEFT, true);
            // Each move goes one pixel right and two up (y down in window terms).
            push_motion(i % 1280, 700 - i % 700, 1, -2);
        }
        update_input_state();
        EXPECT_EQ(calls, c.calls);
        ASSERT_FALSE(mouse->samples.empty());
        const SpatialInput& last = mouse->samples.back();
        // Index of the last move. For 5000 moves, i = 4999 gives x 4999 % 1280 = 1159 and window y
        // 700 - 99 = 601, which flips to 119.
        const int i = c.moves - 1;
        EXPECT_EQ(last.x, float(i % 1280)) << "the merged move ends at the last position";
        EXPECT_EQ(last.y, 720.0f - float(700 - i % 700));
        // Each move has yrel -2, which flips to dy +2, so any sum of moves has dy equal to twice
        // dx.
        EXPECT_EQ(last.dx * 2, last.dy) << "motions are summed in both directions";
        EXPECT_EQ(sikeys[SI_MOUSE].sample.x, last.x);
        set_si_binding(SI_MOUSE, nullptr);
        set_key_binding(K_MOUSE1, nullptr);
    }
}

TEST_F(InputTest, QuitEventSetsTheFlagForGood) {
    InputState_ state;
    inputstate_latest(&state);
    EXPECT_EQ(state.quit, 0);
    push_type(SDL_QUIT);
    update_input_state();
    inputstate_latest(&state);
    EXPECT_NE(state.quit, 0);
    // The pump sets quit when it sees SDL_QUIT and clears it nowhere; only input_init in TearDown
    // resets it.
    update_input_state();  // an empty queue leaves it set
    inputstate_latest(&state);
    EXPECT_NE(state.quit, 0);
}

TEST_F(InputTest, ReplacingABindingDeletesTheOldOne) {
    bool first_deleted = false;
    bool second_deleted = false;
    set_key_binding(K_SPACE, new RecordingBinding(&first_deleted));
    // handle_key is called directly with no SDL event, so the pump is not involved.
    handle_key(K_SPACE, 1.0f);
    EXPECT_EQ(keys[K_SPACE].down, 1);
    auto* second = new RecordingBinding(&second_deleted);
    set_key_binding(K_SPACE, second);
    EXPECT_TRUE(first_deleted);
    EXPECT_EQ(keys[K_SPACE].down, 0) << "a new binding starts from a released key";
    EXPECT_EQ(keys[K_SPACE].value, 0.0f);
    handle_key(K_SPACE, 0.5f);
    EXPECT_EQ(second->values, (std::vector<float>{0.5f}));
    set_key_binding(K_SPACE, nullptr);
    EXPECT_TRUE(second_deleted);
    EXPECT_EQ(keys[K_SPACE].binding, nullptr);
    handle_key(K_SPACE, 1.0f);  // unbound: only the table changes
    EXPECT_EQ(keys[K_SPACE].value, 1.0f);

    bool si_first_deleted = false;
    set_si_binding(SI_TOUCH2, new RecordingSIBinding(&si_first_deleted));
    // The sample's second field is its y, as the check at the end reads.
    SpatialInput s{1, 2, 3, 4};
    handle_spatialinput(SI_TOUCH2, &s);
    set_si_binding(SI_TOUCH2, nullptr);
    EXPECT_TRUE(si_first_deleted);
    EXPECT_EQ(sikeys[SI_TOUCH2].sample.y, 2.0f) << "the last sample stays";
}

// As the cases show, names match exactly and with case; any extra or missing character is refused;
// null and empty names give -1. Some names share a number, such as K_JOY1 with K_PAD_A and
// K_UPDOWN_SECONDARY with K_PAD_LEFTY.
TEST(InputNames, FindKeynumber) {
    struct Case {
        const char* name;
        int key;
    };
    // Names of keys no event produces are refused like unknown ones.
    const Case cases[] = {
        {"K_TAB", 9},
        {"K_TA", -1},
        {"k_tab", -1},
        {"K_TAB ", -1},
        {"x", 120},
        {"7", 55},
        {"X", 120},
        {"-", 45},
        {"~", 126},
        {"\t", 9},
        {"\x1b", 27},
        {"\x7f", 127},
        {"\xbb", 187},
        {"\x01", -1},
        {"\xe0", -1},
        {"", -1},
        {nullptr, -1},
        {"K_ESCAPE", 27},
        {"K_LEFTRIGHT", 133},
        {"K_UPDOWN_SECONDARY", 136},
        {"K_PAD_LEFTY", 136},
        {"K_MOUSE1", 187},
        {"K_MOUSE4", 190},
        {"K_MOUSE5", -1},
        {"K_MOUSE9", -1},
        {"K_MOUSE01", -1},
        {"K_MWHEELUP", 196},
        {"K_F1", 149},
        {"K_F12", 160},
        {"K_F13", -1},
        {"K_JOY1", 197},
        {"K_PAD_A", 197},
        {"K_PAD_DPAD_RIGHT", 211},
        {"K_JOY21", 217},
        {"K_JOY22", -1},
        {"K_JOY27", -1},
        {"K_PAD_RIGHTTRIGGER", 164},
        {"K_PRINT_SCR", 252},
        {"K_RIGHT_ALT", 253},
        {"K_LAST_KEY", -1},
        {"\xff", -1},
    };
    // The conditional keeps a null name from being streamed as a char pointer into the failure
    // message.
    for (const Case& c : cases) EXPECT_EQ(find_keynumber(c.name), c.key) << (c.name ? c.name : "(null)");
}

TEST(InputNames, FindSinumber) {
    struct Case {
        const char* name;
        int source;
    };
    // SI_MOUSE is 1 and the touches run from 2 to 6; SI_TOUCH6 lies past the last source and is
    // refused.
    const Case cases[] = {{"SI_MOUSE", 1},  {"SI_TOUCH1", 2},  {"SI_TOUCH5", 6}, {"SI_TOUCH6", -1},
                          {"si_mouse", -1}, {"SI_MOUSE1", -1}, {"", -1},         {nullptr, -1}};
    for (const Case& c : cases) EXPECT_EQ(find_sinumber(c.name), c.source) << (c.name ? c.name : "(null)");
}

// ---- the wheel, text and gamepads ------------------------------------------------

// The wheel's keys get the amount turned, turns in a row merged, and read
// as down until the next pump.
TEST_F(InputTest, TheWheelGivesItsAmountAndTurnsInARowMerge) {
    auto* up = new RecordingBinding();
    auto* down = new RecordingBinding();
    set_key_binding(K_MWHEELUP, up);
    set_key_binding(K_MWHEELDOWN, down);
    // 1000 turns up in a row reach the up binding as one call of 1000. The -2 and the flipped 0.5
    // are both turns down, so the down binding gets one call of 2.5, as a positive amount.
    for (int i = 0; i < 1000; ++i) push_wheel(1);
    push_wheel(-2);
    push_wheel(0.5f, true);  // a flipped wheel's 0.5 is a turn down
    // K_a has no binding here; its event only breaks the run, so the later 1.5 turn up reaches the
    // binding as a separate call.
    push_key(SDLK_a, true);  // hands the merged turns on
    push_wheel(1.5f);
    update_input_state();
    EXPECT_EQ(up->values, (std::vector<float>{1000, 1.5f}));
    EXPECT_EQ(down->values, (std::vector<float>{2.5f}));
    EXPECT_EQ(keys[K_MWHEELUP].down, 1);
    EXPECT_EQ(keys[K_MWHEELUP].value, 1.5f);
    // The second pump has an empty queue, yet it still settles the wheel key back to released.
    update_input_state();
    EXPECT_EQ(keys[K_MWHEELUP].down, 0) << "down only for the frame it turned in";
    EXPECT_EQ(keys[K_MWHEELUP].value, 0.0f);
    EXPECT_EQ(up->values.size(), 2u) << "settling calls no binding";
}

TEST_F(InputTest, TypedTextReachesTheTextBindingInOrder) {
    auto* text = new RecordingTextBinding();
    set_text_binding(text);
    auto* a = new RecordingBinding();
    set_key_binding(KeyNumber('a'), a);
    push_key(SDLK_a, true);
    push_text("A");
    push_text("\xc3\xa9\xe2\x82\xac");  // two characters of more than one byte
    // Unlike moves and wheel turns, texts are not merged: each of the 5002 text events reaches the
    // binding as its own call.
    for (int i = 0; i < 5000; ++i) push_text("x");
    update_input_state();
    ASSERT_EQ(text->texts.size(), 5002u);
    EXPECT_EQ(text->texts[0], "A");
    EXPECT_EQ(text->texts[1], "\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(a->values, (std::vector<float>{1})) << "the key fires as well";
    set_text_binding(nullptr);
}

// A virtual pad plugged in after start-up: its buttons reach the K_JOY keys,
// its sticks and triggers the axis keys (y up, floods merged to the latest
// value), and unplugging it releases what it held.
class GamepadTest : public InputTest {
protected:
    // The game controller subsystem is added once for the suite on top of InputTest's events
    // subsystem, and TearDownTestSuite removes it again.
    static void SetUpTestSuite() {
        InputTest::SetUpTestSuite();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }

    // Null whenever no virtual pad is open; unplug relies on this to do nothing twice.
    SDL_Joystick* joystick = nullptr;
    int device = -1;

    // Attaches a virtual pad with every controller axis and button and no hats, then opens it. The
    // pump that follows lets input see the new pad. The ASSERTs end only this helper, so a test
    // whose plug failed goes on.
    void plug() {
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        update_input_state();
        ASSERT_EQ(gamepads_open(), 1);
    }
    // The pad is closed before its virtual device is detached. The null check lets TearDown call
    // this after a test that already unplugged.
    void unplug() {
        if (!joystick) return;
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        SDL_JoystickDetachVirtual(device);
    }
    // Pumping after unplugging lets input see the removal and release the pad's keys before
    // input_init resets everything.
    void TearDown() override {
        unplug();
        update_input_state();
        InputTest::TearDown();
    }
    // Virtual values reach SDL's queue when its joysticks are updated.
    void press(int button, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0), 0) << SDL_GetError();
        SDL_JoystickUpdate();
    }
    void tilt(int axis, Sint16 value) {
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, axis, value), 0) << SDL_GetError();
        SDL_JoystickUpdate();
    }
};

TEST_F(GamepadTest, ButtonsAndAxesReachTheirKeysAndUnpluggingReleasesThem) {
    plug();
    auto* a = new RecordingBinding();
    auto* start = new RecordingBinding();
    auto* stick_y = new RecordingBinding();
    set_key_binding(static_cast<KeyNumber>(find_keynumber("K_PAD_A")), a);
    set_key_binding(static_cast<KeyNumber>(find_keynumber("K_PAD_START")), start);
    set_key_binding(K_UPDOWN_SECONDARY, stick_y);

    press(SDL_CONTROLLER_BUTTON_A, true);
    press(SDL_CONTROLLER_BUTTON_START, true);
    press(SDL_CONTROLLER_BUTTON_START, false);
    // LEFTY goes from 0 to -29900 in steps of 100. SDL counts y downward, so the latest value
    // arrives as +29900 / 32767, about 0.9125, in one merged call.
    for (int v = 0; v < 300; ++v) tilt(SDL_CONTROLLER_AXIS_LEFTY, Sint16(-100 * v));  // stick pushed up
    tilt(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // -32768 / 32767 would fall just below -1; the check below expects exactly -1.
    tilt(SDL_CONTROLLER_AXIS_RIGHTX, -32768);
    update_input_state();
    EXPECT_EQ(a->values, (std::vector<float>{1}));
    EXPECT_EQ(start->values, (std::vector<float>{1, 0}));
    ASSERT_EQ(stick_y->values.size(), 1u) << "axis moves in a row merge";
    EXPECT_NEAR(stick_y->values[0], 29900.0f / 32767.0f, 1e-6f) << "up is positive";
    EXPECT_EQ(keys[K_PAD_RIGHTTRIGGER].value, 1.0f);
    EXPECT_EQ(keys[K_PAD_RIGHTX].value, -1.0f) << "clamped to -1";
    // Button A is K_JOY1, the number the names test gives K_PAD_A.
    EXPECT_EQ(keys[K_JOY1].down, 1);

    unplug();
    // The pump sees the removal: A's binding gets 0, the stick axis 0, and every key ends up idle.
    update_input_state();
    EXPECT_EQ(gamepads_open(), 0);
    EXPECT_EQ(a->values, (std::vector<float>{1, 0})) << "a pad that goes releases its buttons";
    EXPECT_EQ(stick_y->values.back(), 0.0f);
    EXPECT_TRUE(all_keys_idle());

    plug();  // plugged in again mid-game, it works again
    press(SDL_CONTROLLER_BUTTON_A, true);
    update_input_state();
    EXPECT_EQ(a->values, (std::vector<float>{1, 0, 1}));
}

// A pad that goes while its events wait in the queue: those events name a
// pad that is gone and change nothing.
TEST_F(GamepadTest, EventsOfAPadUnpluggedMidFrameAreDropped) {
    plug();
    auto* a = new RecordingBinding();
    set_key_binding(K_JOY1, a);
    press(SDL_CONTROLLER_BUTTON_A, true);
    // A removal event pushed by hand, with the pad's instance id, lands in the queue between the A
    // press and the later A release and B press.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = SDL_JoystickInstanceID(joystick);
    ASSERT_EQ(SDL_PushEvent(&removed), 1);
    press(SDL_CONTROLLER_BUTTON_A, false);
    press(SDL_CONTROLLER_BUTTON_B, true);
    update_input_state();
    // The A press arrives before the removal, so A fires once and is released; the B press queued
    // after the removal leaves K_JOY1 + 1 up.
    EXPECT_EQ(a->values, (std::vector<float>{1, 0}));
    EXPECT_EQ(keys[K_JOY1 + 1].down, 0);
    EXPECT_EQ(gamepads_open(), 0);
}
