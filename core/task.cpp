/*
 * Runs a Task's lifecycle: initialize once, step until step() returns false or a stop is
 * requested, then fire stopped; run() uses the calling thread and start() a detached SDL thread.
 */
#include "core/task.h"

#include <SDL.h>

void Task::initialize() {
    if (initialized.has_fired()) return;
    initializer();
    initialized.notify();
}

void Task::loop() {
    while (!stop_requested.has_fired() && step()) {
    }
    stopped.notify();
}

void Task::run() {
    // Cleared first so that a restarted task does not end at once on the previous stop.
    stop_requested.reset();
    stopped.reset();
    initialize();
    loop();
}

int Task::runner(void* arg) {
    Task* task = static_cast<Task*>(arg);
    task->initialize();
    task->loop();
    return 1;
}

void Task::start() {
    stop_requested.reset();
    stopped.reset();
    SDL_Thread* thread = SDL_CreateThread(&Task::runner, nullptr, this);
    SDL_DetachThread(thread);
}

void Task::await_initialization() { initialized.wait(); }
void Task::request_stop() { stop_requested.notify(); }
void Task::await_stop() { stopped.wait(); }
