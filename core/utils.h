// File helpers with the engine's resource-folder rule: a name is tried as
// given (relative to the working directory, the game's folder), then under
// the game folder's "zinder/engine_resources/", then in the engine's own
// resource folder when the start-up found one beside the executable. A game
// can therefore override any engine file (shaders, engine scripts) by
// putting one of the same name beside it.
#pragma once

// The engine's own resource folder, or null (the default) when there is
// none. Set once at start-up, before anything is read; the text is copied.
void set_engine_resource_dir(const char* dir);
const char* engine_resource_dir();

// `path` itself when it opens for reading, else "zinder/engine_resources/<path>"
// when that opens, else "<engine resource folder>/<path>" when that opens,
// else "zinder/engine_resources/<path>" (not checked), the name failures
// report. The fallback lives in one static buffer shared by all three
// helpers and is overwritten by the next call.
const char* filename_resolve(const char* path);

// Length in bytes of the resolved file; fatal ("file %s does not exist") when
// it cannot be opened.
int filename_size(const char* path);

// Whole resolved file plus a terminating zero, from malloc; the caller frees
// it. Fatal like filename_size when the file cannot be opened.
char* filename_slurp(const char* path);
