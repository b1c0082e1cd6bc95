// Big-endian readers. Bytes are assembled with shifts rather than ntohs/ntohl,
// which gives network byte order on any host without platform headers.
#include "core/filenumbers.h"

#include <cstring>

// Reads exactly n bytes; on a short read the buffer is zeroed.
static bool read_bytes(FILE* file, unsigned char* bytes, size_t n) {
    if (fread(bytes, 1, n, file) == n) return true;
    memset(bytes, 0, n);
    return false;
}

static uint16_t be16(const unsigned char* b) { return uint16_t((unsigned(b[0]) << 8) | b[1]); }

static uint32_t be32(const unsigned char* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

bool read_ushort(FILE* file, uint16_t* out) {
    unsigned char b[2];
    bool ok = read_bytes(file, b, 2);
    *out = be16(b);
    return ok;
}

bool read_short(FILE* file, int16_t* out) {
    unsigned char b[2];
    bool ok = read_bytes(file, b, 2);
    *out = int16_t(be16(b));  // two's complement reinterpretation
    return ok;
}

bool read_int(FILE* file, int32_t* out) {
    unsigned char b[4];
    bool ok = read_bytes(file, b, 4);
    *out = int32_t(be32(b));
    return ok;
}

bool read_ushorts(FILE* file, uint16_t* out, int count) {
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        if (!read_ushort(file, &out[i])) {
            ok = false;
            break;
        }
    }
    // All or nothing: a partial array is as useless to a loader as garbage.
    if (!ok) memset(out, 0, sizeof(uint16_t) * size_t(count));
    return ok;
}

bool read_fixed(FILE* file, float* out) {
    int32_t v;
    bool ok = read_int(file, &v);
    *out = float(v) * (1.0f / 32768.0f);  // 15 fraction bits
    return ok;
}

bool read_norm_fixed(FILE* file, float* out) {
    int16_t v;
    bool ok = read_short(file, &v);
    *out = float(v) * (1.0f / 32768.0f);  // 1.15: [-1, 1)
    return ok;
}

bool read_fstring(FILE* file, char out[32]) {
    unsigned char b[32];
    bool ok = read_bytes(file, b, 32);
    memcpy(out, b, 32);
    return ok;
}
