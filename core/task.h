// Task: the lifecycle of the long-running subsystems (renderer, game logic,
// audio). initialize() runs initializer() once; run() loops step() on the
// calling thread; start() does the same on a new thread.
#pragma once

#include "core/threadlib.h"

class Task {
public:
    ThreadEvent initialized;
    ThreadEvent stop_requested;
    ThreadEvent stopped;

    Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual void initializer() = 0;
    virtual bool step() = 0;  // false ends the loop
    virtual void initialize();
    virtual void run();
    virtual void start();
    virtual void await_initialization();
    virtual void request_stop();
    virtual void await_stop();

protected:
    // Tasks live for the whole run; deleting through a base pointer is not supported.
    ~Task() = default;
    void loop();

private:
    static int runner(void* task);
};
