// 4x4 float matrix, column-major: element (row i, column j) is m[4*j + i],
// so m[12..14] hold the translation. Handed to GL unchanged as mvpMatrix.
// A new Matrix44 is not initialised: construct, then call identity().
#pragma once

#include "core/object.h"
#include "core/vector.h"

class Matrix44 : public Object {
public:
    float m[16];

    Matrix44() {}
    Matrix44(const Matrix44& other);
    Matrix44& operator=(const Matrix44& other);  // copies the 16 floats only

    void identity();
    void rotation(float angle);  // counter-clockwise about z, radians
    void orthographic_proj(float left, float right, float bottom, float top, float near_, float far_);
    Matrix44 operator*(const Matrix44& b) const;
    // this x b as a new object with refcount 0, for a script reference to own;
    // null when b is null (a script passed nil).
    Matrix44* multiply(Matrix44* b);
    // Upper-left 2x2 block times v (no translation).
    void vmult(Vector_* out, const Vector_* v) const;
    // The point (x, y) that the 2D part (the upper-left 2x2 block and the
    // translation) takes to (u, v), in doubles; false, leaving `out` alone,
    // when that part is flat or its numbers are too large to invert.
    bool preimage_2d(double u, double v, double out[2]) const;

    TypeInfo* typeinfo() const override;
    static TypeInfo Type;
    static Object* CreateInstance(Object* owner);
};
