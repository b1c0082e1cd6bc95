// Walls: the segment list and its script surface.
#include "level/walls.h"

#include <cmath>

#include "core/script_error.h"

// Appends, so the new wall's index is the previous nwalls(). Repeated or zero-length segments are
// not checked for.
void Walls::add_wall(const Vector_& a, const Vector_& b) { walls.push_back(Wall{a, b}); }

void Walls::get_wall(Vector_& a, Vector_& b, long i) const {
    if (i < 0 || size_t(i) >= walls.size()) {
        // Handled apart because walls.size() - 1 would wrap to the largest size_t on an empty
        // list; with three walls, index 5 reports 0 to 2.
        if (walls.empty()) script_error("wall index %ld out of range (there are none)", i);
        script_error("wall index %ld out of range (0 to %zu)", i, walls.size() - 1);
    }
    a = walls[size_t(i)].a;
    b = walls[size_t(i)].b;
}

int Walls::script_get_wall(lua_State* L, int self) {
    const double number = zs::check_number(L, self + 1);
    // Truncated toward zero: 1.9 reads wall 1. Far-off numbers are out of
    // range whatever their integer value.
    if (!(std::fabs(number) < 2147483648.0)) script_error("wall index %g out of range", number);
    Vector_ a, b;
    get_wall(a, b, long(number));
    lua_createtable(L, 2, 0);
    LCpush_vector(L, &a);
    lua_rawseti(L, -2, 1);
    LCpush_vector(L, &b);
    lua_rawseti(L, -2, 2);
    return 1;
}

ZCLASS(Walls, Object,
       "Line segments that block light, for `LightCaster:compute_light_mesh`. Make one with "
       "`game:create_object(\"Walls\")`; `add_wall` adds a segment and `TileMap:get_walls` a "
       "tile map's solid edges.")
    ZMETHOD_NAMED("add_wall", script_add_wall, Immediate,
                  "(a, b) Appends the wall from point `a` to point `b`, in the coordinates the "
                  "light is computed in.")
    ZMETHOD(clear, "Removes every wall.")
    ZMETHOD(nwalls, "The number of walls.")
    ZMETHOD_NAMED("get_wall", script_get_wall, Raw,
                  "(i: number) -> table Wall `i` (counting from 0, truncated toward zero) as a new "
                  "table `{a, b}` of its two end points. Errors when there is no such wall.")
ZCLASS_END
