// The render-command pipeline. Game code never calls GL: it queues commands
// (a function and an argument) and renderables (an object drawn with a data
// pointer). Each frame's commands and data live in a frame arena taken in
// begin_frame() and handed back when the render side has run the frame's
// end command. A frame that needs more than its arena holds makes the arena
// grow; the arena keeps what it grew, so later frames of that size take
// nothing from the heap. The base class queues across threads (one step()
// renders one frame); the non-threaded platform renderer runs every command
// at once.
#pragma once

#include "core/command_queue.h"
#include "core/listlib.h"
#include "core/matrix.h"
#include "core/memlib.h"
#include "core/object.h"
#include "core/task.h"

struct SDL_mutex;
struct SDL_cond;
class Zinder;
struct GLMemory;

// Something that draws when the renderer reaches it in command order.
class Renderable : public Object {
public:
    Renderable() = default;
    TypeInfo* typeinfo() const override;
    // Deletion waits for the frame's drawing: while a frame is being built
    // the object is handed to Renderer::delete_after_frame, since a camera
    // may already hold it in a list it queues later in the frame; between
    // frames the deletion is queued behind every earlier command.
    void destroy() override;
    virtual void render(void* data);

    static TypeInfo Type;
    static Object* CreateInstance(Object* owner);

private:
    friend class Renderer;
    Renderable* next_doomed_ = nullptr;  // in the renderer's list of deletions waiting for end_frame
};

// A chain of renderables drawn in chain order by one queued command.
struct RenderableCommand {
    Renderable* renderable;
    RenderableCommand* next;
    void* data;
};

class Renderer : public Task {
public:
    StackAllocator_* current_arena = nullptr;  // frame being built; null between frames
    // Counts begin_frame calls: frame records handed out under one serial
    // are not to be used under the next.
    unsigned long frame_serial = 0;
    StackAllocator_* render_arena;  // render-side scratch, reset every frame
    CommandQueue commands;          // records from the frame arenas; step() runs them
    SimpleDLL free_arenas;          // frame arenas not in flight
    SDL_mutex* arenas_mutex;
    SDL_cond* arenas_cond;
    bool step_complete = false;
    Zinder* engine;
    unsigned width = 1280;
    unsigned height = 720;
    Renderable* base_sprite_list_renderer = nullptr;
    Renderable* sprite_list_renderer = nullptr;
    Renderable* colored_sprite_list_renderer = nullptr;
    Renderable* rect_renderer = nullptr;
    Renderable* filled_rect_renderer = nullptr;
    Matrix44 transform;  // current view-projection matrix

    Renderer(Zinder* engine, int frames, unsigned arena_size);

    void initializer() override {}
    bool step() override;

    virtual void renderer_begin_frame();
    virtual void renderer_end_frame(StackAllocator_* arena);
    virtual void begin_frame();
    virtual void enqueue(CommandFn fn, void* arg);
    virtual void end_frame();
    virtual void gl_bufinit(GLMemory*) {}
    virtual void* gl_claim(GLMemory*, unsigned) { return nullptr; }
    virtual void gl_unclaim(GLMemory*) {}
    virtual void* renderer_alloc(unsigned n);
    virtual void* alloc(unsigned n);
    virtual long time_millis() = 0;
    virtual void sleep_millis(long ms) = 0;
    virtual void show_mouse(bool show) = 0;

    void enqueue(Renderable* r, void* data);
    void enqueue(RenderableCommand* chain);

    // Deletes r once everything queued in the current frame has run: the
    // deletions are queued by end_frame, after the frame's last drawing and
    // before its end. With no frame open the deletion is queued at once.
    void delete_after_frame(Renderable* r);

    // Typed arena allocation for frame records.
    template <typename T>
    T* alloc_record() {
        return static_cast<T*>(alloc(sizeof(T)));
    }

    static void _renderer_begin_frame(void* renderer);
    static void _renderer_end_frame(void* record);
    static void _renderer_renderables(void* chain);

protected:
    ~Renderer() = default;

private:
    Renderable* doomed_ = nullptr;  // waiting for end_frame, newest first
};

// Queued by Renderable::destroy(): runs the deleting destructor (null is a no-op).
void renderable_delete(void* renderable);
