// Axis-aligned float rectangles (minx, miny, maxx, maxy) and their helpers,
// C style with the result first. Nothing enforces min <= max; helpers apply
// their formulas as written, so inverted rectangles give inverted results.
#pragma once

#include "core/vector.h"

struct Rect_ {
    float minx;
    float miny;
    float maxx;
    float maxy;
};

float rect_width(const Rect_* r);                                    // maxx - minx
float rect_height(const Rect_* r);                                   // maxy - miny
void rect_center(Vector_* out, const Rect_* r);                      // midpoint
void rect_offset(Rect_* out, const Rect_* r, const Vector_* v);      // moved by v
void rect_scaled(Rect_* out, const Rect_* r, float sx, float sy);    // scaled about its centre
void rect_centered(Rect_* out, const Vector_* c, float w, float h);  // w x h around c
bool rect_intersect(const Rect_* a, const Rect_* b);                 // overlap; touching counts
