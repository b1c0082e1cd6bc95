// File helpers. The resolved name is computed once per call and the file is
// opened in binary mode, so the length is the byte count on every platform.
#include "core/utils.h"

#include <cstdio>
#include <cstdlib>

#include "core/fail.h"

static char g_resolved[1024];
static char g_engine_dir[1024];

void set_engine_resource_dir(const char* dir) {
    snprintf(g_engine_dir, sizeof(g_engine_dir), "%s", dir ? dir : "");
}

const char* engine_resource_dir() { return g_engine_dir[0] ? g_engine_dir : nullptr; }

static bool opens(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

// Writes "<folder>/<path>" into g_resolved; false when it does not fit, so
// a cut-off name is never tried.
static bool resolve_into(const char* folder, const char* path) {
    int n = snprintf(g_resolved, sizeof(g_resolved), "%s/%s", folder, path);
    return n >= 0 && static_cast<size_t>(n) < sizeof(g_resolved);
}

const char* filename_resolve(const char* path) {
    if (opens(path)) return path;
    if (g_engine_dir[0]) {
        if (resolve_into("zinder/engine_resources", path) && opens(g_resolved)) return g_resolved;
        if (resolve_into(g_engine_dir, path) && opens(g_resolved)) return g_resolved;
    }
    // Not found: the name the error message gives.
    resolve_into("zinder/engine_resources", path);
    return g_resolved;
}

// Opens the resolved file and measures it; the stream is left at the start.
static FILE* open_measured(const char* path, long* size) {
    const char* resolved = filename_resolve(path);
    FILE* f = fopen(resolved, "rb");
    if (!f) fail_exit("file %s does not exist", resolved);
    long n = -1;
    if (fseek(f, 0, SEEK_END) == 0) n = ftell(f);
    // Something that opens but cannot be measured (a directory, a pipe)
    // counts as empty rather than as a huge or negative length.
    if (n < 0) n = 0;
    rewind(f);
    *size = n;
    return f;
}

int filename_size(const char* path) {
    long size;
    FILE* f = open_measured(path, &size);
    fclose(f);
    return int(size);
}

char* filename_slurp(const char* path) {
    long size;
    FILE* f = open_measured(path, &size);
    char* buffer = static_cast<char*>(malloc(size_t(size) + 1));
    // Terminate after what was actually read, so a file that shrank between
    // measuring and reading never exposes uninitialised bytes.
    size_t got = fread(buffer, 1, size_t(size), f);
    buffer[got] = '\0';
    fclose(f);
    return buffer;
}
