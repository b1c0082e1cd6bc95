// Packing pictures into one atlas: the placing used both by the atlas_packer
// tool and by game:atlas_from_files, so both lay pictures out the same way.
// Depends on nothing of the engine (the tool compiles this file on its own).
//
// The atlas has sides that are powers of two (at most kAtlasMaxSide), so
// every pixel edge k / side is exact in an atlas table's 1.15 fixed point.
// Pictures are `padding` pixels apart and never touch the right or bottom
// edge: 1.15 cannot hold 1.0, so the last column and row stay free.
#pragma once

#include <vector>

constexpr int kAtlasMaxSide = 16384;

struct AtlasPlace {
    int w = 0, h = 0;  // the picture's size
    int x = 0, y = 0;  // its top-left corner in the atlas, set by atlas_pack
};

// Places every picture in the smallest power-of-two atlas they fit in
// (wider than tall when the sides differ), setting each x and y and the
// atlas's sides. False when they do not fit in kAtlasMaxSide x kAtlasMaxSide.
bool atlas_pack(std::vector<AtlasPlace>& places, int padding, int* side_w, int* side_h);
