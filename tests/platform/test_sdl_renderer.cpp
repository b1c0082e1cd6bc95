// The SDL renderers with a real window (run under Xvfb): the window and its
// context, the non-threaded pipeline running every command at once, the
// clear and event pump at the start of each frame and the swap at its end,
// the clock, and the threaded renderer with its own render thread.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/zinder.h"
#include "platform/input.h"
#include "platform/lib_init.h"
#include "platform/zinder_sdl.h"

using ::testing::ExitedWithCode;

namespace {

std::vector<std::string> g_log;

void log_command(void* text) { g_log.push_back(static_cast<const char*>(text)); }

// Queues an inner command from inside a command.
void outer_command(void* renderer) {
    g_log.push_back("outer begins");
    static_cast<Renderer*>(renderer)->enqueue(&log_command, const_cast<char*>("inner"));
    g_log.push_back("outer ends");
}

class LogRenderable : public Renderable {
public:
    void render(void* data) override { g_log.push_back(static_cast<const char*>(data)); }
};

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The centre pixel of the frame being drawn.
Pixel read_back_buffer() {
    unsigned char p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(640, 360, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Pixel{p[0], p[1], p[2]};
}

// The centre pixel of what the X server shows in the window.
Pixel read_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return Pixel{-1, -1, -1};
    XImage* image =
        XGetImage(info.info.x11.display, info.info.x11.window, 640, 360, 1, 1, AllPlanes, ZPixmap);
    if (!image) return Pixel{-1, -1, -1};
    unsigned long v = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return Pixel{static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
                 static_cast<int>(v & 0xff)};
}

void push_key(SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// One window and GL context for the whole test program, on the main thread,
// as the entry builds it.
class SDLNTRendererTest : public ::testing::Test {
protected:
    static SDLNTRenderer* renderer;

    static void SetUpTestSuite() {
        if (!ZINDER) lib_init(0, nullptr);
        renderer = sdl_nonthreaded_renderer(ZINDER);
        ZINDER->renderer = renderer;
        renderer->initialize();
    }
    void SetUp() override {
        input_init();
        g_log.clear();
    }
    void TearDown() override { input_init(); }
};

SDLNTRenderer* SDLNTRendererTest::renderer = nullptr;

}  // namespace

TEST_F(SDLNTRendererTest, OpensTheCentredWindowWithAGLContext) {
    SDL_Window* w = renderer->window;
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "ZQL");
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL);
    SDL_Rect display;
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w), &display), 0);
    int x = -1, y = -1;
    SDL_GetWindowPosition(w, &x, &y);
    EXPECT_EQ(x, display.x + (display.w - width) / 2);
    EXPECT_EQ(y, display.y + (display.h - height) / 2);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), w);
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_NE(glGetString(GL_VERSION), nullptr) << "GL entry points are loaded";
}

TEST_F(SDLNTRendererTest, CommandsRunTheMomentTheyAreQueued) {
    LogRenderable a, b;
    renderer->begin_frame();
    renderer->enqueue(&log_command, const_cast<char*>("plain"));
    EXPECT_EQ(g_log, (std::vector<std::string>{"plain"}));
    renderer->enqueue(&outer_command, renderer);
    renderer->enqueue(&a, const_cast<char*>("renderable"));
    RenderableCommand* second = renderer->alloc_record<RenderableCommand>();
    RenderableCommand* first = renderer->alloc_record<RenderableCommand>();
    *second = RenderableCommand{&b, nullptr, const_cast<char*>("chain 2")};
    *first = RenderableCommand{&a, second, const_cast<char*>("chain 1")};
    renderer->enqueue(first);
    EXPECT_EQ(g_log, (std::vector<std::string>{"plain", "outer begins", "inner", "outer ends", "renderable",
                                               "chain 1", "chain 2"}));
    EXPECT_TRUE(renderer->commands.is_empty()) << "nothing is queued";
    renderer->end_frame();
    // The frame has been presented and its one arena is free again.
    EXPECT_EQ(renderer->current_arena, nullptr);
    EXPECT_EQ(renderer->free_arenas.count(), 1);
}

TEST_F(SDLNTRendererTest, EveryFrameReusesTheOneArena) {
    renderer->begin_frame();
    void* first = renderer->alloc(32);
    renderer->end_frame();
    renderer->begin_frame();
    void* second = renderer->alloc(32);
    renderer->end_frame();
    EXPECT_EQ(first, second);
}

TEST_F(SDLNTRendererTest, BeginFrameClearsAndPumpsEventsAndEndFrameSwaps) {
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    push_key(SDLK_RIGHT, true);
    renderer->begin_frame();
    // Before any game update of the frame: the screen is clear and the key is in.
    EXPECT_EQ(keys[K_LEFTRIGHT].value, 1.0f);
    EXPECT_EQ(read_back_buffer(), (Pixel{255, 0, 0}));
    renderer->end_frame();
    EXPECT_EQ(read_window(renderer->window), (Pixel{255, 0, 0})) << "the frame was swapped in";

    // A frame in which the game queues nothing still pumps.
    push_key(SDLK_RIGHT, false);
    renderer->begin_frame();
    EXPECT_EQ(keys[K_LEFTRIGHT].value, 0.0f);
    renderer->end_frame();
    glClearColor(240 / 255.0f, 240 / 255.0f, 225 / 255.0f, 1.0f);
}

// The clock is SDL's milliseconds since SDL_Init, so it never goes back; a
// sleep lasts at least as long as asked and the clock moves no further than
// the process's own steady clock saw, however loaded the machine is.
TEST_F(SDLNTRendererTest, ClockAndCursor) {
    using Millis = std::chrono::duration<double, std::milli>;
    const auto steady_before = std::chrono::steady_clock::now();
    const long before = renderer->time_millis();
    renderer->sleep_millis(30);
    const long after = renderer->time_millis();
    const double steady_ms = Millis(std::chrono::steady_clock::now() - steady_before).count();
    EXPECT_GE(after - before, 30);
    // Whole milliseconds of two clocks that may tick at slightly different
    // rates: a millisecond for rounding, and one more in a thousand.
    EXPECT_LE(after - before, static_cast<long>(steady_ms + steady_ms / 1000 + 1)) << steady_ms << " ms";

    const long ticks_before = static_cast<long>(SDL_GetTicks());
    const long now = renderer->time_millis();
    const long ticks_after = static_cast<long>(SDL_GetTicks());
    EXPECT_LE(ticks_before, now) << "milliseconds since SDL_Init";
    EXPECT_LE(now, ticks_after) << "milliseconds since SDL_Init";

    renderer->show_mouse(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    renderer->show_mouse(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

// The threaded renderer: the window, the context, the event pump and every
// command live on the render thread; the game side may run one frame ahead;
// a quit seen by the pump ends the render loop.
TEST(SDLRendererThreaded, RendersQueuedFramesOnTheRenderThreadUntilQuit) {
    if (!ZINDER) lib_init(0, nullptr);
    input_init();
    SDLRenderer* renderer = sdl_renderer(ZINDER);
    Renderer* saved = ZINDER->renderer;
    ZINDER->renderer = renderer;  // the pump reads the window height from it
    EXPECT_EQ(renderer->free_arenas.count(), 2);
    renderer->start();
    renderer->await_initialization();
    ASSERT_NE(renderer->window, nullptr);

    struct Record {
        std::atomic<int>* frames;
        std::thread::id* thread;
    };
    std::atomic<int> frames{0};
    std::thread::id render_thread;
    auto count_frame = [](void* arg) {
        Record* r = static_cast<Record*>(arg);
        *r->thread = std::this_thread::get_id();
        r->frames->fetch_add(1);
    };
    for (int i = 0; i < 5; ++i) {
        renderer->begin_frame();
        Record* r = renderer->alloc_record<Record>();
        *r = Record{&frames, &render_thread};
        renderer->enqueue(+count_frame, r);
        renderer->end_frame();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (frames.load() < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(frames.load(), 5);
    EXPECT_NE(render_thread, std::this_thread::get_id());

    // The render side pumps the quit at the start of the next frame and
    // stops before the one after.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    renderer->begin_frame();
    renderer->end_frame();
    const auto stop_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!renderer->stopped.has_fired() && std::chrono::steady_clock::now() < stop_deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(renderer->stopped.has_fired()) << "the render loop ends once quit was pumped";
    InputState_ state;
    inputstate_latest(&state);
    EXPECT_NE(state.quit, 0);
    input_init();
    ZINDER->renderer = saved;
}

TEST(SDLRendererDeathTest, StartUpFailuresAreFatal) {
    // The dummy video driver has no OpenGL, so the window cannot be made.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            lib_init(0, nullptr);
            sdl_nonthreaded_renderer(ZINDER)->initialize();
        },
        ExitedWithCode(1), "Unable to set 1280x720 video: .+");
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            lib_init(0, nullptr);
            sdl_nonthreaded_renderer(ZINDER)->initialize();
        },
        ExitedWithCode(1), "Unable to init SDL: .+");
}
