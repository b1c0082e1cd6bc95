// Renderer: frame arenas, the command queue and the render-side step.
#include "core/renderer.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

#include "core/fail.h"
#include "core/frame_stats.h"
#include "core/typeinfo.h"
#include "core/zinder.h"

TypeInfo Renderable::Type("Renderable", &Renderable::CreateInstance, sizeof(Renderable), &Object::Type,
                          &Object::Type);
TypeInfo* Renderable::typeinfo() const { return &Renderable::Type; }
Object* Renderable::CreateInstance(Object*) { return new Renderable(); }
void Renderable::render(void*) {}

// With a renderer, deletion waits until the draws already queued have run, so the render side
// never calls a freed object; without one it happens at once.
void Renderable::destroy() {
    Renderer* r = ZINDER ? ZINDER->renderer : nullptr;
    if (r)
        r->delete_after_frame(this);
    else
        delete this;
}

void renderable_delete(void* renderable) { delete static_cast<Renderable*>(renderable); }

namespace {
struct EndFrameRecord {
    Renderer* renderer;
    StackAllocator_* arena;
};
}  // namespace

Renderer::Renderer(Zinder* e, int frames, unsigned arena_size)
    : arenas_mutex(SDL_CreateMutex()), arenas_cond(SDL_CreateCond()), engine(e) {
    render_arena = stack_allocator_make(arena_size, "frame_allocator0");
    for (int i = 1; i <= frames; ++i) {
        char name[128];
        snprintf(name, sizeof(name), "frame_allocator%d", i);
        // The name is duplicated because the arena keeps the pointer, not a copy, and this buffer
        // is reused on every pass.
        StackAllocator_* arena = stack_allocator_make(arena_size, strdup(name));
        SDL_LockMutex(arenas_mutex);
        free_arenas.add_head_node(&arena->node);
        SDL_CondSignal(arenas_cond);
        SDL_UnlockMutex(arenas_mutex);
    }
}

void Renderer::begin_frame() {
    if (current_arena) fail_exit("end_frame not called for prev frame");
    // Blocks until the render side has handed back an arena. Arenas return at the head, so taking
    // the tail reuses the one returned longest ago; its freeall is valid because every command
    // that used it has run.
    SDL_LockMutex(arenas_mutex);
    while (free_arenas.is_empty()) SDL_CondWait(arenas_cond, arenas_mutex);
    StackAllocator_* arena = stack_allocator_from_node(free_arenas.remove_tail_node());
    SDL_UnlockMutex(arenas_mutex);
    current_arena = arena;
    ++frame_serial;
    stack_allocator_freeall(arena);
    enqueue(&Renderer::_renderer_begin_frame, this);
}

void Renderer::end_frame() {
    if (!current_arena) fail_exit("begin_frame not called for current frame");
    // Every draw of the frame is queued by now: the deletions that waited
    // for them go next, in the order they were asked for.
    Renderable* doomed = nullptr;
    // delete_after_frame pushes onto the front, so this pass reverses the list back into request
    // order.
    while (doomed_) {
        Renderable* r = doomed_;
        doomed_ = r->next_doomed_;
        r->next_doomed_ = doomed;
        doomed = r;
    }
    while (doomed) {
        Renderable* next = doomed->next_doomed_;
        doomed->next_doomed_ = nullptr;
        enqueue(renderable_delete, doomed);
        doomed = next;
    }
    // The end record lives in the arena it hands back and runs after every earlier command of the
    // frame, so everything allocated from that arena stays valid until the render side is done
    // with it.
    EndFrameRecord* record = alloc_record<EndFrameRecord>();
    record->renderer = this;
    record->arena = current_arena;
    enqueue(&Renderer::_renderer_end_frame, record);
    // From here until the next begin_frame, delete_after_frame enqueues deletions at once instead
    // of collecting them.
    current_arena = nullptr;
}

void Renderer::enqueue(CommandFn fn, void* arg) {
    // Commands are placed in the current frame arena, which is reclaimed only after the render
    // side reaches that frame's end record.
    commands.push(new (alloc(sizeof(Command))) Command(fn, arg));
}

void Renderer::enqueue(Renderable* r, void* data) {
    RenderableCommand* rc = alloc_record<RenderableCommand>();
    rc->renderable = r;
    rc->next = nullptr;
    rc->data = data;
    enqueue(&Renderer::_renderer_renderables, rc);
}

void Renderer::enqueue(RenderableCommand* chain) { enqueue(&Renderer::_renderer_renderables, chain); }

void Renderer::delete_after_frame(Renderable* r) {
    if (!current_arena) {
        enqueue(renderable_delete, r);
        return;
    }
    r->next_doomed_ = doomed_;
    doomed_ = r;
}

void* Renderer::alloc(unsigned n) { return stack_allocator_alloc(current_arena, n); }

void* Renderer::renderer_alloc(unsigned n) { return stack_allocator_alloc(render_arena, n); }

// Runs commands in queue order until the end-frame record sets step_complete, so one call handles
// one frame.
bool Renderer::step() {
    step_complete = false;
    while (!step_complete) {
        Command* command = commands.take();
        command->fn(command->arg);
    }
    return true;
}

// Memory from renderer_alloc therefore lasts one render-side frame.
void Renderer::renderer_begin_frame() { stack_allocator_freeall(render_arena); }

void Renderer::renderer_end_frame(StackAllocator_* arena) {
    SDL_LockMutex(arenas_mutex);
    free_arenas.add_head_node(&arena->node);
    SDL_CondSignal(arenas_cond);
    SDL_UnlockMutex(arenas_mutex);
}

void Renderer::_renderer_begin_frame(void* renderer) {
    static_cast<Renderer*>(renderer)->renderer_begin_frame();
}

void Renderer::_renderer_end_frame(void* arg) {
    EndFrameRecord* record = static_cast<EndFrameRecord*>(arg);
    // Set before the arena goes back, so the loop in step stops after this command.
    record->renderer->step_complete = true;
    record->renderer->renderer_end_frame(record->arena);
}

void Renderer::_renderer_renderables(void* arg) {
    // The whole chain is timed as one span.
    const double start = frame_stats_now_ms();
    for (RenderableCommand* rc = static_cast<RenderableCommand*>(arg); rc; rc = rc->next)
        rc->renderable->render(rc->data);
    frame_stats_add_render_time(frame_stats_now_ms() - start);
}
