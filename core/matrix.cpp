// Matrix44 arithmetic. Products accumulate k = 0..3 rounding to float after
// every term, so results are the same whatever the compiler contracts.
#include "core/matrix.h"

#include <cmath>
#include <cstring>

// Only the 16 floats are copied; the Object base is built fresh rather than copied from other.
Matrix44::Matrix44(const Matrix44& other) : Object() { memcpy(m, other.m, sizeof(m)); }

Matrix44& Matrix44::operator=(const Matrix44& other) {
    memcpy(m, other.m, sizeof(m));
    return *this;
}

void Matrix44::identity() {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// The matrix is column-major, so m[1] = s is row 1, column 0: an angle of pi/2 takes (1, 0) to (0,
// 1).
void Matrix44::rotation(float angle) {
    identity();
    float c = cosf(angle), s = sinf(angle);
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
}

// Maps left..right to -1..1: left 0 and right 800 give m[0] = 0.0025 and m[12] = -1, so x = 800
// lands on 1.
void Matrix44::orthographic_proj(float left, float right, float bottom, float top, float near_, float far_) {
    for (float& v : m) v = 0.0f;
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (far_ - near_);
    m[12] = -(left + right) / (right - left);
    m[13] = -(bottom + top) / (top - bottom);
    m[14] = -(far_ + near_) / (far_ - near_);
    m[15] = 1.0f;
}

// Element (row, col) is the sum over k of this(row, k) times b(k, col), so b acts on a vector
// first.
Matrix44 Matrix44::operator*(const Matrix44& b) const {
    Matrix44 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                float term = m[4 * k + row] * b.m[4 * col + k];
                sum = sum + term;
            }
            r.m[4 * col + row] = sum;
        }
    }
    return r;
}

Matrix44* Matrix44::multiply(Matrix44* b) {
    if (!b) return nullptr;  // a script passing nil gets nil back
    Matrix44* r = new Matrix44(*this * *b);
    r->refcount = 0;
    return r;
}

// The results go to locals first, so out may be the same vector as v.
void Matrix44::vmult(Vector_* out, const Vector_* v) const {
    float x = m[0] * v->x + m[4] * v->y;
    float y = m[1] * v->x + m[5] * v->y;
    out->x = x;
    out->y = y;
}

// Undoes the translation, then inverts the 2x2 block by its determinant, and a NaN determinant
// fails the first test: with m[0] = m[5] = 2 and m[12] = 10, u = 14 gives x = 2.
bool Matrix44::preimage_2d(double u, double v, double out[2]) const {
    const double a = m[0], b = m[4], c = m[1], d = m[5];
    const double det = a * d - b * c;
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
    u -= m[12];
    v -= m[13];
    out[0] = (d * u - b * v) / det;
    out[1] = (a * v - c * u) / det;
    return true;
}

#include "core/typeinfo.h"

TypeInfo Matrix44::Type("Matrix44", &Matrix44::CreateInstance, sizeof(Matrix44), &Object::Type,
                        &Object::Type);
TypeInfo* Matrix44::typeinfo() const { return &Matrix44::Type; }
Object* Matrix44::CreateInstance(Object*) { return new Matrix44(); }
