// Where the tests find the source tree (the engine's resources, the
// fixtures, the tools): ZINDER_SOURCE_DIR, which CTest sets, else the
// working directory, from which CTest runs the tests.
#pragma once

#include <cstdlib>
#include <filesystem>

inline std::filesystem::path source_root() {
    const char* source = getenv("ZINDER_SOURCE_DIR");
    return source && *source ? std::filesystem::path(source) : std::filesystem::current_path();
}
