// 2D float vectors and their helpers, in the engine's C style: the result
// comes first as an out-pointer, inputs follow, and `out` may be the same
// record as any input (every function reads all inputs before writing).
// World units are pixels with +y up; angles are radians, counter-clockwise.
#pragma once

struct Vector_ {
    float x;
    float y;
};

void vector_zero(Vector_* out);                                     // (0, 0)
void vector_add(Vector_* out, const Vector_* a, const Vector_* b);  // a + b
void vector_sub(Vector_* out, const Vector_* a, const Vector_* b);  // a - b
void vector_scale(Vector_* out, const Vector_* a, float s);         // s * a
float vector_dot(const Vector_* a, const Vector_* b);               // a . b
float vector_mag(const Vector_* a);                                 // |a|
float vector_dist(const Vector_* a, const Vector_* b);              // |a - b|
float vector_dist2(const Vector_* a, const Vector_* b);             // |a - b|^2
void vector_norm(Vector_* out, const Vector_* a);                   // a / |a| (zero: non-finite)
float vector_angle(const Vector_* a);                               // atan2(y, x), in (-pi, pi]
void vector_for_angle(Vector_* out, float angle);                   // (cos, sin)
void vector_clamp(Vector_* out, const Vector_* a, float max);       // shorten to at most max
void vector_integrate(Vector_* out, const Vector_* p, const Vector_* v, float dt);  // p + v*dt
float vector_project2(Vector_* out, const Vector_* a, const Vector_* axis);         // out = axis*(a.axis)
float vector_scalarproject(const Vector_* a, const Vector_* axis);  // signed length along axis
// out = (a - b) scaled to length s; false (out untouched) when |a - b| < 0.01.
bool vector_direction_scaled(Vector_* out, const Vector_* a, const Vector_* b, float s);
