// Big-endian number readers shared by the engine's binary data files (atlas
// tables, tile maps, skeletal animations). Each reads from an open stream and
// stores through its out-pointer.
// Every reader returns true when all its bytes were read and false on a short
// read (the file ended early or failed); then the out value is all zeros, so
// a loader that stops with a message never works on undefined bytes.
#pragma once

#include <cstdint>
#include <cstdio>

bool read_ushort(FILE* file, uint16_t* out);              // 2 bytes, unsigned
bool read_short(FILE* file, int16_t* out);                // 2 bytes, signed
bool read_int(FILE* file, int32_t* out);                  // 4 bytes, signed
bool read_ushorts(FILE* file, uint16_t* out, int count);  // 2*count bytes
bool read_fixed(FILE* file, float* out);                  // 4 bytes, 17.15 fixed point
bool read_norm_fixed(FILE* file, float* out);             // 2 bytes, 1.15 fixed point
bool read_fstring(FILE* file, char out[32]);              // 32 raw bytes, zero-padded name
