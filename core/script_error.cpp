// ScriptError's text handling: fixed buffers, so that throwing one never
// allocates beyond the exception object itself.
#include "core/script_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// A null text is stored as the empty string; snprintf cuts longer text to size minus one
// characters and always terminates it.
void copy_text(char* out, size_t size, const char* text) {
    if (!text) text = "";
    snprintf(out, size, "%s", text);
}
}  // namespace

ScriptError::ScriptError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(text_, sizeof text_, format, args);
    va_end(args);
}

void ScriptError::set_traceback(const char* text) { copy_text(traceback_, sizeof traceback_, text); }

void ScriptError::set_text(const char* text) { copy_text(text_, sizeof text_, text); }

// Formats into a local buffer before set_text copies it in, so at most kTextSize minus one
// characters reach the error and the rest is cut off.
void script_error(const char* format, ...) {
    ScriptError e;
    char text[ScriptError::kTextSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    e.set_text(text);
    throw e;
}
