// LString allocation: heap copies for properties, arena copies for frames.
#include "script/lstring.h"

#include <cstdlib>
#include <cstring>

#include "core/fail.h"
#include "core/renderer.h"
#include "core/zinder.h"

LString* init_lstring(void* block, const char* bytes, unsigned length) {
    LString* s = static_cast<LString*>(block);
    s->length = length;
    // Copying is skipped when length is 0, so an empty string may pass null bytes; the terminating
    // NUL is written either way, at chars()[0].
    if (length) memcpy(s->chars(), bytes, length);
    s->chars()[length] = '\0';
    return s;
}

LString* malloc_lstring(const char* bytes, unsigned length) {
    // The block holds the header, the bytes and the NUL: a 5-byte string with a 4-byte header
    // takes 10 bytes.
    void* block = malloc(lstring_block_size(length));
    if (!block) fail_exit("malloc_lstring of %u bytes failed", length);
    return init_lstring(block, bytes, length);
}

void free_lstring(LString* s) { free(s); }

LString* frame_alloc_lstring(const char* bytes, unsigned length) {
    // The arena block is reclaimed with its frame, never through free_lstring.
    return init_lstring(ZINDER->renderer->alloc(lstring_block_size(length)), bytes, length);
}
