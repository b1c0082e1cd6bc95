// The queued render-command pipeline: one step() renders exactly one frame,
// commands run in queue order whichever enqueue form queued them, frame
// arenas come back for reuse once their frame is rendered, the game side
// waits when every arena is in flight, and bad frame order is fatal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/renderer.h"
#include "core/zinder.h"

using ::testing::ExitedWithCode;

namespace {

using Log = std::vector<std::string>;

// A render side with no window: it logs the start and end of every frame it
// renders. Only the thread running step() writes the log.
class LoggingRenderer : public Renderer {
public:
    Log log;

    explicit LoggingRenderer(int frames) : Renderer(nullptr, frames, 0x10000) {}
    ~LoggingRenderer() {
        while (DLLNode_* n = free_arenas.remove_tail_node())
            stack_allocator_release(stack_allocator_from_node(n));
        stack_allocator_release(render_arena);
    }

    void renderer_begin_frame() override {
        Renderer::renderer_begin_frame();
        log.push_back("begin");
    }
    void renderer_end_frame(StackAllocator_* arena) override {
        log.push_back("end");
        Renderer::renderer_end_frame(arena);
    }
    long time_millis() override { return 0; }
    void sleep_millis(long) override {}
    void show_mouse(bool) override {}
};

// A command that appends its text to the renderer's log.
struct LogCommand {
    LoggingRenderer* renderer;
    const char* text;
};

void run_log_command(void* arg) {
    LogCommand* c = static_cast<LogCommand*>(arg);
    c->renderer->log.push_back(c->text);
}

void queue_log(LoggingRenderer* r, const char* text) {
    LogCommand* c = r->alloc_record<LogCommand>();
    *c = LogCommand{r, text};
    r->enqueue(&run_log_command, c);
}

// Draws "<name>:<data>"; its destructor logs "<name> deleted".
class LoggingRenderable : public Renderable {
public:
    LoggingRenderable(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
    ~LoggingRenderable() override { log_->push_back(name_ + " deleted"); }
    void render(void* data) override { log_->push_back(name_ + ":" + static_cast<const char*>(data)); }

private:
    Log* log_;
    std::string name_;
};

// Renderable::destroy() queues its deletion on the engine's renderer.
class EngineRenderer {
public:
    explicit EngineRenderer(Renderer* r) : saved_(ZINDER) {
        static Zinder* engine = new Zinder();
        ZINDER = engine;
        ZINDER->renderer = r;
    }
    ~EngineRenderer() {
        ZINDER->renderer = nullptr;
        ZINDER = saved_;
    }

private:
    Zinder* saved_;
};

template <typename Pred>
bool wait_until(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

TEST(RendererPipeline, CommandsRunInQueueOrderAcrossEnqueueForms) {
    LoggingRenderer r(2);
    EngineRenderer engine(&r);
    Log& log = r.log;  // renderables log where the commands do
    auto* single = new LoggingRenderable(&log, "single");
    auto* first = new LoggingRenderable(&log, "first");
    auto* second = new LoggingRenderable(&log, "second");
    auto* third = new LoggingRenderable(&log, "third");
    auto* doomed = new LoggingRenderable(&log, "doomed");

    std::thread render_thread([&] { r.step(); });

    r.begin_frame();
    queue_log(&r, "command 1");
    r.enqueue(single, const_cast<char*>("s"));
    RenderableCommand* c3 = r.alloc_record<RenderableCommand>();
    RenderableCommand* c2 = r.alloc_record<RenderableCommand>();
    RenderableCommand* c1 = r.alloc_record<RenderableCommand>();
    *c3 = RenderableCommand{third, nullptr, const_cast<char*>("3")};
    *c2 = RenderableCommand{second, c3, const_cast<char*>("2")};
    *c1 = RenderableCommand{first, c2, const_cast<char*>("1")};
    r.enqueue(c1);
    queue_log(&r, "command 2");
    // Drawn, then released in the same frame: the deletion waits for the
    // frame's last command. One released before the chain that draws it is
    // queued (as a camera queues its lists after its pre_render ran) is
    // still drawn, and deleted after the one released before it.
    r.enqueue(doomed, const_cast<char*>("d"));
    doomed->release();
    auto* late = new LoggingRenderable(&log, "late");
    late->release();
    queue_log(&r, "command 3");
    RenderableCommand* chain = r.alloc_record<RenderableCommand>();
    *chain = RenderableCommand{late, nullptr, const_cast<char*>("l")};
    r.enqueue(chain);
    r.end_frame();
    render_thread.join();

    const Log expected = {"begin",     "command 1", "single:s",  "first:1",        "second:2",     "third:3",
                          "command 2", "doomed:d",  "command 3", "late:l", "doomed deleted", "late deleted",
                          "end"};
    EXPECT_EQ(log, expected);
    delete single;
    delete first;
    delete second;
    delete third;
}

TEST(RendererPipeline, OneStepRendersOneFrameAndRecyclesItsArena) {
    LoggingRenderer r(2);

    // The game side runs two frames ahead; nothing has been rendered yet.
    r.begin_frame();
    void* frame1 = r.alloc(64);
    queue_log(&r, "frame 1");
    r.end_frame();
    EXPECT_EQ(r.current_arena, nullptr);
    r.begin_frame();
    void* frame2 = r.alloc(64);
    queue_log(&r, "frame 2");
    r.end_frame();
    EXPECT_NE(frame1, frame2) << "two frames in flight need two arenas";
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(r.free_arenas.is_empty());

    EXPECT_TRUE(r.step());
    EXPECT_EQ(r.log, (Log{"begin", "frame 1", "end"}));
    EXPECT_EQ(r.free_arenas.count(), 1);

    // Frame 3 reuses frame 1's arena from its start, while frame 2 is still queued.
    r.begin_frame();
    void* frame3 = r.alloc(64);
    queue_log(&r, "frame 3");
    r.end_frame();
    EXPECT_EQ(frame3, frame1);

    EXPECT_TRUE(r.step());
    EXPECT_TRUE(r.step());
    EXPECT_EQ(r.log, (Log{"begin", "frame 1", "end", "begin", "frame 2", "end", "begin", "frame 3", "end"}));
    EXPECT_EQ(r.free_arenas.count(), 2);

    // With both arenas free, the next frame takes the one freed longest ago.
    r.begin_frame();
    EXPECT_EQ(r.alloc(64), frame2);
    r.end_frame();
    EXPECT_TRUE(r.step());
}

TEST(RendererPipeline, GameSideBlocksInThirdBeginFrameUntilAFrameIsRendered) {
    LoggingRenderer r(2);
    std::atomic<int> begun{0};
    std::atomic<int> ended{0};

    std::thread game([&] {
        for (int i = 0; i < 3; ++i) {
            r.begin_frame();
            begun.fetch_add(1);
            queue_log(&r, "frame");
            r.end_frame();
            ended.fetch_add(1);
        }
    });

    ASSERT_TRUE(wait_until([&] { return ended.load() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(begun.load(), 2) << "the third begin_frame must wait while both arenas are in flight";

    EXPECT_TRUE(r.step());  // frees the first frame's arena
    game.join();
    EXPECT_EQ(ended.load(), 3);
    EXPECT_TRUE(r.step());
    EXPECT_TRUE(r.step());
    EXPECT_EQ(r.free_arenas.count(), 2);
}

TEST(RendererPipelineDeathTest, BadFrameOrderIsFatal) {
    EXPECT_EXIT(
        {
            LoggingRenderer r(2);
            r.begin_frame();
            r.begin_frame();
        },
        ExitedWithCode(1), "end_frame not called for prev frame");
    EXPECT_EXIT(
        {
            LoggingRenderer r(2);
            r.end_frame();
        },
        ExitedWithCode(1), "begin_frame not called for current frame");
}
