// Builds skeletal animation files for tests, field by field in the file's
// big-endian layout.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// A single timeline key, written as a 32-byte image name, then angle, pivot_x, pivot_y, scale_x,
// scale_y, x and y as fixed point, then spin as two bytes; an empty image gives 32 zero bytes.
struct KeyDef {
    std::string image;  // empty: no image
    float angle = 0, pivot_x = 0, pivot_y = 0, scale_x = 1, scale_y = 1, x = 0, y = 0;
    int spin = 1;
};
// Written as three two-byte fields in the order timeline, key, parent.
struct RefDef {
    int timeline, key, parent;
};
struct MainlineDef {
    int time;
    std::vector<RefDef> objects, bones;
};
struct AnimDef {
    std::string name;
    int length;
    int looping;
    std::vector<MainlineDef> mainline;
    std::vector<std::vector<KeyDef>> timelines;
};

// The layout is the animation count, then for each animation its name, length, looping flag,
// mainline entries (each a time and two counted reference lists) and timelines (each a counted
// list of keys).
inline std::vector<unsigned char> encode_animations(const std::vector<AnimDef>& anims) {
    std::vector<unsigned char> out;
    // High byte first and only the low 16 bits kept, so 70000 is written as 4464 and -1 as 0xff
    // 0xff.
    auto u16 = [&](int v) {
        out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
        out.push_back(static_cast<unsigned char>(v & 0xff));
    };
    // Fixed point with 15 fractional bits: 1.0 gives 32768, bytes 00 00 80 00, and -0.5 gives
    // -16384, bytes ff ff c0 00 in two's complement.
    auto fixed = [&](float v) {
        uint32_t k = static_cast<uint32_t>(static_cast<int32_t>(std::lround(double(v) * 32768.0)));
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(k >> shift));
    };
    // At most 31 characters are copied and the rest of the 32 bytes are zero, so a longer name is
    // cut and a zero byte always ends it.
    auto name = [&](const std::string& s) {
        for (int i = 0; i < 32; ++i)
            out.push_back(i < int(s.size()) && i < 31 ? static_cast<unsigned char>(s[i]) : 0);
    };
    u16(int(anims.size()));
    for (const auto& a : anims) {
        name(a.name);
        u16(a.length);
        u16(a.looping);
        u16(int(a.mainline.size()));
        for (const auto& m : a.mainline) {
            u16(m.time);
            // Objects come before bones, each list led by its count.
            for (const auto* refs : {&m.objects, &m.bones}) {
                u16(int(refs->size()));
                for (const auto& r : *refs) {
                    u16(r.timeline);
                    u16(r.key);
                    u16(r.parent);
                }
            }
        }
        u16(int(a.timelines.size()));
        for (const auto& tl : a.timelines) {
            u16(int(tl.size()));
            for (const auto& k : tl) {
                name(k.image);
                for (float v : {k.angle, k.pivot_x, k.pivot_y, k.scale_x, k.scale_y, k.x, k.y}) fixed(v);
                u16(k.spin);
            }
        }
    }
    return out;
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
