// lib_init: the first thing a program using the engine calls.
#pragma once

#include "core/zinder.h"

// Sets the heap allocator to keep the memory it serves the GL driver
// (malloc's mmap and trim thresholds), creates the singleton, stores it in
// ZINDER and sets up the input tables. The arguments are not read.
Zinder* lib_init(int argc, char** argv);
