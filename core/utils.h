// File helpers with the engine's resource-folder rule: a name is tried as
// given (relative to the working directory) and, when it does not open,
// under "zinder/engine_resources/". A game can therefore override any engine
// file (shaders, engine scripts) by putting one of the same name beside it.
#pragma once

// `path` itself when it opens for reading, else "zinder/engine_resources/<path>"
// (not checked). The fallback lives in one static buffer shared by all three
// helpers and is overwritten by the next call.
const char* filename_resolve(const char* path);

// Length in bytes of the resolved file; fatal ("file %s does not exist") when
// it cannot be opened.
int filename_size(const char* path);

// Whole resolved file plus a terminating zero, from malloc; the caller frees
// it. Fatal like filename_size when the file cannot be opened.
char* filename_slurp(const char* path);
