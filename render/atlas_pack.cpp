// Atlas packing with stb_rect_pack (its implementation comes with the stb
// library the build links).
#include "render/atlas_pack.h"

#include <stb/stb_rect_pack.h>

#include <cstddef>

namespace {

// Places every picture in a `side_w` x `side_h` atlas, keeping `padding`
// pixels after each one and the last column and row free. False when they
// do not all fit.
bool pack_into(std::vector<AtlasPlace>& places, int side_w, int side_h, int padding) {
    const int usable_w = side_w - (padding == 0 ? 1 : 0);
    const int usable_h = side_h - (padding == 0 ? 1 : 0);
    std::vector<stbrp_rect> rects(places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        rects[i] = stbrp_rect{};
        rects[i].id = int(i);
        rects[i].w = places[i].w + padding;
        rects[i].h = places[i].h + padding;
        if (rects[i].w > usable_w || rects[i].h > usable_h) return false;
    }
    std::vector<stbrp_node> nodes(static_cast<size_t>(usable_w));
    stbrp_context context;
    stbrp_init_target(&context, usable_w, usable_h, nodes.data(), usable_w);
    if (!stbrp_pack_rects(&context, rects.data(), int(rects.size()))) return false;
    for (const stbrp_rect& r : rects) {
        places[size_t(r.id)].x = r.x;
        places[size_t(r.id)].y = r.y;
    }
    return true;
}

}  // namespace

bool atlas_pack(std::vector<AtlasPlace>& places, int padding, int* side_w, int* side_h) {
    for (int area_log = 0; area_log <= 28; ++area_log) {
        const int shapes[2][2] = {{1 << ((area_log + 1) / 2), 1 << (area_log / 2)},
                                  {1 << (area_log / 2), 1 << ((area_log + 1) / 2)}};
        for (const auto& shape : shapes) {
            if (shape[0] > kAtlasMaxSide || shape[1] > kAtlasMaxSide) continue;
            if (pack_into(places, shape[0], shape[1], padding)) {
                *side_w = shape[0];
                *side_h = shape[1];
                return true;
            }
        }
    }
    return false;
}
