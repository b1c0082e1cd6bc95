// Walls: line segments that block light. Tile maps add their solid edges
// (level/tiles.h); the light caster (effects/light.h) reads them.
//
// Index arguments from scripts outside 0 .. count - 1 are script errors.
#pragma once

#include <vector>

#include "core/vector.h"
#include "script/ooc.h"

struct Wall {
    Vector_ a;
    Vector_ b;
};

class Walls : public Object {
    ZREFLECTED
    std::vector<Wall> walls;  // in the order added; the index breaks ties in the light caster

    Walls() = default;

    void add_wall(const Vector_& a, const Vector_& b);
    void clear() { walls.clear(); }
    int nwalls() const { return int(walls.size()); }
    // Engine side: the wall at i, which must be in range.
    void get_wall(Vector_& a, Vector_& b, long i) const;

    // Script forms: add_wall(a, b); get_wall(i) gives a new table {a, b}
    // (i truncated toward zero).
    void script_add_wall(Vector_ a, Vector_ b) { add_wall(a, b); }
    int script_get_wall(lua_State* L, int self);
};
