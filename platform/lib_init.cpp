// lib_init: the singleton and the input tables, before anything else runs.
#include "platform/lib_init.h"

#include "platform/input.h"

Zinder* lib_init(int, char**) {
    ZINDER = new Zinder();
    input_init();
    return ZINDER;
}
