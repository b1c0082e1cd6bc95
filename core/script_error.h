// Errors a script caused, reported by engine code as C++ exceptions.
//
// Engine code never raises a Lua error itself: the script run time raises
// errors with longjmp, which would jump over every C++ frame between the
// raise and the script, skipping their destructors. Engine code throws a
// ScriptError instead; the binding's one entry trampoline (script/entry.h),
// through which the script run time reaches every engine function, catches
// it once every C++ object of the call is gone and only then raises the Lua
// error in the calling script.
//
// A ScriptError carries either its text (the usual case) or a script error
// value that a failed call into a script left behind (`value_ref`, a
// registry reference), so that an error raised in a script override reaches
// the script that called into the engine unchanged.
#pragma once

#include <exception>

#include "core/fail.h"

class ScriptError : public std::exception {
public:
    static constexpr int kTextSize = 1024;
    static constexpr int kNoValue = -2;  // LUA_NOREF

    ScriptError() = default;
    explicit ScriptError(const char* format, ...) ZINDER_PRINTF(2, 3);

    const char* what() const noexcept override { return text_; }
    // Registry reference of the error value to raise, or kNoValue.
    int value_ref = kNoValue;
    // The traceback of a failed script call, when there was one: what a
    // fatal report shows beyond the message.
    const char* traceback() const { return traceback_; }
    void set_traceback(const char* text);
    void set_text(const char* text);

private:
    char text_[kTextSize] = {0};
    char traceback_[2 * kTextSize] = {0};
};

// Throw a ScriptError with the formatted text.
[[noreturn]] void script_error(const char* format, ...) ZINDER_PRINTF(1, 2);
