// The light caster: the area a point light sees among walls, as a coloured
// triangle mesh (drawn with a CMesh, effects/mesh.h).
//
// An angular sweep over the wall endpoints keeps the walls the current
// direction crosses in an "open" list ordered nearest first, and emits
// triangles (light, hit on the nearest wall, hit on the nearest wall)
// between the angles where the nearest wall changes. The open list is a
// balanced tree, so a light among n walls costs O(n log n) however many
// walls one direction crosses. The sweep runs twice:
// the first pass only finds which walls cross the direction +-pi, so the
// second can emit across that seam. The light is assumed enclosed (a tile
// map's walls include its borders); in open space the uncovered directions
// simply emit nothing.
//
// Triangles can be limited to a cone (`angle` +- `halfwidth`), are cut off
// at `max_range`, and are split so that none spans more than
// `max_angle_step`. Vertex colours run from `min_color` at the light to
// `max_color` at `max_range` and beyond; they start as opaque white and
// transparent white, a light that fades out with distance.
//
// Scratch memory (the sorted endpoints and the open list) comes from the
// renderer's frame arena, so a call needs an open frame (scripts always
// have one) and makes no heap allocation of its own; only the mesh grows.
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "effects/mesh.h"
#include "level/walls.h"
#include "script/ooc.h"

class LightCaster : public Object {
    ZREFLECTED
    Color min_color{1.0f, 1.0f, 1.0f, 1.0f};
    Color max_color{1.0f, 1.0f, 1.0f, 0.0f};
    float max_range = 10000000.0f;
    float angle = 0.0f;            // cone axis; rewritten into (-pi, pi] by each computation
    float halfwidth = 3.1415927f;  // half the cone's opening
    float max_angle_step = 6.2831855f;

    LightCaster() = default;

    // Appends the lit area of a light at `pos` among `walls` to `mesh` as
    // triangles (the mesh is neither cleared nor retyped). Null mesh or
    // walls is a script error.
    void compute_light_mesh(Mesh* mesh, Walls* walls, Vector_ pos);

    // Emits the triangles that light `wall` between the angles `from` and
    // `to` (radians, counter-clockwise), clipped to the cone.
    void add_triangle(Mesh* mesh, const Vector_& pos, const Wall* wall, float from, float to);
    // True when the segment s lies behind the segment w seen from `origin`
    // (s goes after w in the open list); false for walls that cross.
    static bool _segment_in_front_of(const Wall& s, const Wall& w, const Vector_& origin);
};
