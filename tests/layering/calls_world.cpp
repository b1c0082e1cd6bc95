// A tiny program that calls world code. The build links it against the
// world layer, where it links, and against core alone, where it must not:
// that failure is what keeps a lower layer from calling a higher one.
#include "world/physics_compat.h"

int main() {
    const b2Vec2 triangle[3] = {b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(0, 1)};
    return b2compat::polygon_acceptable(triangle, 3) ? 0 : 1;
}
