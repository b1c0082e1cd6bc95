// Rectangle helpers; `out` may alias the input rectangle.
#include "core/rect.h"

float rect_width(const Rect_* r) { return r->maxx - r->minx; }

float rect_height(const Rect_* r) { return r->maxy - r->miny; }

void rect_center(Vector_* out, const Rect_* r) {
    out->x = (r->minx + r->maxx) * 0.5f;
    out->y = (r->miny + r->maxy) * 0.5f;
}

void rect_offset(Rect_* out, const Rect_* r, const Vector_* v) {
    float dx = v->x;
    float dy = v->y;
    out->minx = r->minx + dx;
    out->miny = r->miny + dy;
    out->maxx = r->maxx + dx;
    out->maxy = r->maxy + dy;
}

// Centre and half extents are read before any write, so out may alias r. For r = (0, 0, 4, 2), sx
// = 2, sy = 1: centre (2, 1), half extents 4 and 1, giving (-2, 0, 6, 2). A negative factor swaps
// min and max.
void rect_scaled(Rect_* out, const Rect_* r, float sx, float sy) {
    float cx = (r->minx + r->maxx) * 0.5f;
    float cy = (r->miny + r->maxy) * 0.5f;
    float hx = (r->maxx - r->minx) * sx * 0.5f;
    float hy = (r->maxy - r->miny) * sy * 0.5f;
    out->minx = cx - hx;
    out->miny = cy - hy;
    out->maxx = cx + hx;
    out->maxy = cy + hy;
}

void rect_centered(Rect_* out, const Vector_* c, float w, float h) {
    float cx = c->x;
    float cy = c->y;
    out->minx = cx - w * 0.5f;
    out->miny = cy - h * 0.5f;
    out->maxx = cx + w * 0.5f;
    out->maxy = cy + h * 0.5f;
}

// Rejects only when one rectangle starts strictly past the other's end on an axis, so shared edges
// such as a->maxx == b->minx count as overlap.
bool rect_intersect(const Rect_* a, const Rect_* b) {
    if (b->minx > a->maxx || a->minx > b->maxx) return false;
    if (b->miny > a->maxy || a->miny > b->maxy) return false;
    return true;
}
