// Vector helpers. Each one computes into locals before storing, so an `out`
// that aliases an input still sees the input's original value.
#include "core/vector.h"

#include <cmath>

void vector_zero(Vector_* out) {
    out->x = 0.0f;
    out->y = 0.0f;
}

void vector_add(Vector_* out, const Vector_* a, const Vector_* b) {
    float x = a->x + b->x;
    float y = a->y + b->y;
    out->x = x;
    out->y = y;
}

void vector_sub(Vector_* out, const Vector_* a, const Vector_* b) {
    float x = a->x - b->x;
    float y = a->y - b->y;
    out->x = x;
    out->y = y;
}

void vector_scale(Vector_* out, const Vector_* a, float s) {
    out->x = a->x * s;
    out->y = a->y * s;
}

float vector_dot(const Vector_* a, const Vector_* b) { return a->x * b->x + a->y * b->y; }

float vector_mag(const Vector_* a) { return sqrtf(a->x * a->x + a->y * a->y); }

float vector_dist2(const Vector_* a, const Vector_* b) {
    float dx = a->x - b->x;
    float dy = a->y - b->y;
    return dx * dx + dy * dy;
}

float vector_dist(const Vector_* a, const Vector_* b) { return sqrtf(vector_dist2(a, b)); }

void vector_norm(Vector_* out, const Vector_* a) {
    // No guard: a zero vector yields inf/nan, which callers are expected to avoid.
    float k = 1.0f / sqrtf(a->x * a->x + a->y * a->y);
    out->x = a->x * k;
    out->y = a->y * k;
}

float vector_angle(const Vector_* a) { return atan2f(a->y, a->x); }

void vector_for_angle(Vector_* out, float angle) {
    out->x = cosf(angle);
    out->y = sinf(angle);
}

void vector_clamp(Vector_* out, const Vector_* a, float max) {
    float len = sqrtf(a->x * a->x + a->y * a->y);
    if (len > max) {
        float k = max / len;
        out->x = a->x * k;
        out->y = a->y * k;
    } else {
        out->x = a->x;
        out->y = a->y;
    }
}

void vector_integrate(Vector_* out, const Vector_* p, const Vector_* v, float dt) {
    float x = p->x + v->x * dt;
    float y = p->y + v->y * dt;
    out->x = x;
    out->y = y;
}

float vector_project2(Vector_* out, const Vector_* a, const Vector_* axis) {
    // The axis is used as given, not normalised: callers pass unit axes when
    // they want a true projection.
    float d = a->x * axis->x + a->y * axis->y;
    float x = axis->x * d;
    float y = axis->y * d;
    out->x = x;
    out->y = y;
    return d;
}

float vector_scalarproject(const Vector_* a, const Vector_* axis) {
    float k = 1.0f / sqrtf(axis->x * axis->x + axis->y * axis->y);
    return (axis->x * k) * a->x + (axis->y * k) * a->y;
}

bool vector_direction_scaled(Vector_* out, const Vector_* a, const Vector_* b, float s) {
    float dx = a->x - b->x;
    float dy = a->y - b->y;
    float len = sqrtf(dx * dx + dy * dy);
    // Compared with the double 0.01: the float nearest 0.01 lies just below
    // it and is too short; the next float up is long enough.
    if (len < 0.01) return false;
    float k = s / len;
    out->x = dx * k;
    out->y = dy * k;
    return true;
}
