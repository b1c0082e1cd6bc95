// The light caster's sweep, its open list and its triangles.
#include "effects/light.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/zinder.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// One endpoint of one wall as the sweep sees it.
struct WallPoint {
    const Vector_* point;
    const Wall* wall;
    long index;   // the wall's index: the last tie-break
    float angle;  // direction from the light
    bool begin;   // the sweep enters the wall here
};

// By angle; at equal angles begin points first (so walls meeting at a
// corner never leave the open list empty there), then the lower wall index.
bool wallpoint_before(const WallPoint& p, const WallPoint& q) {
    if (p.angle != q.angle) return p.angle < q.angle;
    if (p.begin != q.begin) return p.begin;
    return p.index < q.index;
}

bool left_of(const Wall& w, const Vector_& p) {
    return (w.b.x - w.a.x) * (p.y - w.a.y) - (w.b.y - w.a.y) * (p.x - w.a.x) < 0.0f;
}

Vector_ interpolate(const Vector_& p, const Vector_& q, float f) {
    return Vector_{(1.0f - f) * p.x + f * q.x, (1.0f - f) * p.y + f * q.y};
}

// One correction into [-pi, pi): angles here differ by less than 4 pi.
float wrap(float x) {
    if (x >= kPi) return -(kTwoPi - x);
    if (x < -kPi) return x + kTwoPi;
    return x;
}

// Where the ray from `pos` in direction `theta` meets the wall's line
// (unbounded); false when the ray runs parallel to it and never does.
bool ray_hit(const Vector_& pos, float theta, const Wall& w, Vector_* out) {
    const float rx = cosf(theta), ry = sinf(theta);
    const float denominator = ry * (w.b.x - w.a.x) - rx * (w.b.y - w.a.y);
    if (denominator == 0.0f) return false;
    const float u = ((w.a.y - pos.y) * rx - (w.a.x - pos.x) * ry) / denominator;
    *out = Vector_{w.a.x + u * (w.b.x - w.a.x), w.a.y + u * (w.b.y - w.a.y)};
    return std::isfinite(out->x) && std::isfinite(out->y);
}

Color blend(const Color& near, const Color& far, float t) {
    return Color{far.r * t + near.r * (1.0f - t), far.g * t + near.g * (1.0f - t),
                 far.b * t + near.b * (1.0f - t), far.a * t + near.a * (1.0f - t)};
}

}  // namespace

bool LightCaster::_segment_in_front_of(const Wall& s, const Wall& w, const Vector_& origin) {
    const bool b1 = left_of(w, interpolate(s.a, s.b, 0.01f));
    const bool b2 = left_of(w, interpolate(s.b, s.a, 0.01f));
    const bool b3 = left_of(w, origin);
    const bool a1 = left_of(s, interpolate(w.a, w.b, 0.01f));
    const bool a2 = left_of(s, interpolate(w.b, w.a, 0.01f));
    const bool a3 = left_of(s, origin);
    return (b1 == b2 && b2 != b3) || (a1 == a2 && a2 == a3);
}

namespace {

// The open list: the walls the sweep's direction crosses, nearest first, as
// a treap (a binary search tree kept balanced by random node priorities),
// so a wall goes in or comes out in O(log n) steps whatever the number of
// walls open at once. Each wall has one node, found by its index, so a wall
// leaves without searching. Nodes come from the frame arena with the rest
// of the sweep's scratch memory.
struct OpenNode {
    OpenNode* left;
    OpenNode* right;
    OpenNode* parent;
    const Wall* wall;
    uint32_t priority;  // a max-heap over the tree: a parent's is not below its children's
    bool open;
};

// A fixed pseudo-random priority per wall index (splitmix32's finaliser):
// the same walls give the same tree, run after run.
uint32_t node_priority(long index) {
    uint32_t z = uint32_t(index) * 0x9e3779b9u + 0x7f4a7c15u;
    z = (z ^ (z >> 16)) * 0x85ebca6bu;
    z = (z ^ (z >> 13)) * 0xc2b2ae35u;
    return z ^ (z >> 16);
}

class OpenList {
public:
    explicit OpenList(const Vector_* pos) : pos_(pos) {}

    const Wall* nearest() const { return first_ ? first_->wall : nullptr; }

    // The ordered insertion: the new wall goes in front of the nearest
    // unless it lies behind it, behind the farthest when it lies behind
    // that too, and otherwise where a search down the tree places it.
    void insert(OpenNode* node) {
        node->left = node->right = node->parent = nullptr;
        node->open = true;
        if (!root_) {
            root_ = first_ = last_ = node;
            return;
        }
        if (!behind(node, first_)) {
            attach(first_, node, true);
        } else if (behind(node, last_)) {
            attach(last_, node, false);
        } else {
            OpenNode* x = root_;
            for (;;) {
                const bool after = behind(node, x);
                OpenNode* next = after ? x->right : x->left;
                if (!next) {
                    attach(x, node, !after);
                    break;
                }
                x = next;
            }
        }
        while (node->parent && node->parent->priority < node->priority) rotate_up(node);
    }

    // Takes the wall out: it sinks below its children by rotations, then
    // leaves as a leaf. A wall not open is left alone.
    void remove(OpenNode* node) {
        if (!node->open) return;
        node->open = false;
        if (node == first_) first_ = next(node, &OpenNode::right, &OpenNode::left);
        if (node == last_) last_ = next(node, &OpenNode::left, &OpenNode::right);
        while (node->left || node->right) {
            OpenNode* child = !node->left    ? node->right
                              : !node->right ? node->left
                              : node->left->priority > node->right->priority ? node->left
                                                                              : node->right;
            rotate_up(child);
        }
        replace_child(node->parent, node, nullptr);
    }

private:
    // True when `s` lies behind `w` seen from the light.
    bool behind(const OpenNode* s, const OpenNode* w) const {
        return LightCaster::_segment_in_front_of(*s->wall, *w->wall, *pos_);
    }

    void attach(OpenNode* parent, OpenNode* node, bool as_left) {
        (as_left ? parent->left : parent->right) = node;
        node->parent = parent;
        if (as_left && parent == first_) first_ = node;
        if (!as_left && parent == last_) last_ = node;
    }

    // The in-order neighbour of `x` on the side `toward` (right: the
    // successor, left: the predecessor); null at that end.
    static OpenNode* next(OpenNode* x, OpenNode* OpenNode::*toward, OpenNode* OpenNode::*away) {
        if (x->*toward) {
            x = x->*toward;
            while (x->*away) x = x->*away;
            return x;
        }
        while (x->parent && x->parent->*toward == x) x = x->parent;
        return x->parent;
    }

    void replace_child(OpenNode* parent, OpenNode* old, OpenNode* now) {
        if (!parent)
            root_ = now;
        else if (parent->left == old)
            parent->left = now;
        else
            parent->right = now;
        if (now) now->parent = parent;
    }

    // Lifts `x` above its parent, keeping the in-order sequence.
    void rotate_up(OpenNode* x) {
        OpenNode* p = x->parent;
        OpenNode* g = p->parent;
        if (p->left == x) {
            p->left = x->right;
            if (x->right) x->right->parent = p;
            x->right = p;
        } else {
            p->right = x->left;
            if (x->left) x->left->parent = p;
            x->left = p;
        }
        p->parent = x;
        replace_child(g, p, x);
    }

    const Vector_* pos_;
    OpenNode* root_ = nullptr;
    OpenNode* first_ = nullptr;  // the nearest wall: the tree's leftmost node
    OpenNode* last_ = nullptr;   // the farthest: its rightmost
};

}  // namespace

void LightCaster::add_triangle(Mesh* mesh, const Vector_& pos, const Wall* wall, float from, float to) {
    const float hw = halfwidth;
    // A step that is not positive would never finish: one triangle per stretch.
    const float s = max_angle_step > 0.0f ? max_angle_step : kTwoPi;
    const float range = max_range;

    const float d1 = wrap(from - angle);
    if (d1 > hw) return;
    const float d2 = wrap(to - angle);
    if (d2 < -hw) return;
    if (std::fabs(d1) > hw) from += (d1 >= 0.0f ? 1.0f : -1.0f) * (hw - std::fabs(d1));
    if (std::fabs(d2) > hw) to += (d2 >= 0.0f ? 1.0f : -1.0f) * (hw - std::fabs(d2));

    const float span = wrap(to - from);
    const float steps_f = ceilf(span / s);
    if (!(steps_f >= 1.0f)) return;
    const long steps = long(std::min(steps_f, 1.0e6f));
    for (long k = 0; k < steps; ++k) {
        const float theta = s * float(k) + from;
        const float delta = std::min(s, wrap(to - theta));
        Vector_ p1, p2;
        // A ray parallel to the wall does not hit it: no triangle there.
        if (!ray_hit(pos, theta, *wall, &p1) || !ray_hit(pos, theta + delta, *wall, &p2)) continue;
        const float dist1 = vector_dist(&p1, &pos);
        const float dist2 = vector_dist(&p2, &pos);
        const Color c1 = blend(min_color, max_color, std::min(1.0f, dist1 / range));
        const Color c2 = blend(min_color, max_color, std::min(1.0f, dist2 / range));
        Vector_ cut;
        if (dist1 > range && vector_direction_scaled(&cut, &p1, &pos, range)) vector_add(&p1, &pos, &cut);
        if (dist2 > range && vector_direction_scaled(&cut, &p2, &pos, range)) vector_add(&p2, &pos, &cut);
        mesh->add_point(pos, min_color);
        mesh->add_point(p1, c1);
        mesh->add_point(p2, c2);
    }
}

void LightCaster::compute_light_mesh(Mesh* mesh, Walls* walls, Vector_ pos) {
    if (!mesh) script_error("compute_light_mesh needs a Mesh, got nil");
    if (!walls) script_error("compute_light_mesh needs Walls, got nil");
    Renderer* r = ZINDER ? ZINDER->renderer : nullptr;
    if (!r || !r->current_arena) script_error("compute_light_mesh needs an open render frame");

    const long n = walls->nwalls();
    if (std::isfinite(angle)) {
        // A far-off angle first comes within a few turns (fmod is exact):
        // adding a turn to it would change nothing and never finish.
        if (std::fabs(angle) > 64.0f * kTwoPi) angle = std::fmod(angle, kTwoPi);
        while (angle <= -kPi) angle += kTwoPi;
        while (angle > kPi) angle -= kTwoPi;
    }
    if (n == 0) return;
    if (n > (1L << 24)) script_error("compute_light_mesh takes at most %ld walls, got %ld", 1L << 24, n);

    auto* points = static_cast<WallPoint*>(r->alloc(unsigned(sizeof(WallPoint) * size_t(2 * n))));
    auto* nodes = static_cast<OpenNode*>(r->alloc(unsigned(sizeof(OpenNode) * size_t(n))));
    long npoints = 0;
    for (long i = 0; i < n; ++i) {
        const Wall& w = walls->walls[size_t(i)];
        const float a1 = atan2f(w.a.y - pos.y, w.a.x - pos.x);
        const float a2 = atan2f(w.b.y - pos.y, w.b.x - pos.x);
        // A wall or light at a position that is not a number has no
        // direction; it would also break the sort's ordering.
        if (!std::isfinite(a1) || !std::isfinite(a2)) continue;
        float d = a2 - a1;
        while (d <= -kPi) d += kTwoPi;
        while (d > kPi) d -= kTwoPi;
        points[npoints++] = WallPoint{&w.a, &w, i, a1, d > 0.0f};
        points[npoints++] = WallPoint{&w.b, &w, i, a2, !(d > 0.0f)};
        nodes[i] = OpenNode{nullptr, nullptr, nullptr, &w, node_priority(i), false};
    }
    std::sort(points, points + npoints, wallpoint_before);

    OpenList open(&pos);
    float last_angle = 0.0f;
    for (int pass = 0; pass < 2; ++pass) {
        for (long j = 0; j < npoints; ++j) {
            const WallPoint& p = points[j];
            const Wall* prev = open.nearest();
            OpenNode* node = &nodes[p.index];
            // A wall met at its end before its begin (it crosses the
            // direction +-pi) is not open in the first pass: nothing to do.
            if (p.begin) {
                if (!node->open) open.insert(node);
            } else {
                open.remove(node);
            }
            const Wall* nearest = open.nearest();
            if (nearest != prev && prev) {
                if (pass == 1) add_triangle(mesh, pos, prev, last_angle, p.angle);
                last_angle = p.angle;
            }
        }
    }
}

ZCLASS(LightCaster, Object,
       "Works out the area a point light sees among Walls, as coloured triangles added to a "
       "Mesh (drawn by a CMesh). Make one with `game:create_object(\"LightCaster\")`. The light "
       "is meant to be enclosed by walls (a tile map's include its borders): directions that "
       "meet no wall get no triangles. Colours fade from `min_color` at the light to `max_color` "
       "at `max_range`.")
    ZPROPERTY(min_color, "Colour at the light; opaque white by default.")
    ZPROPERTY(max_color,
              "Colour at `max_range` and beyond; transparent white by default, a light that "
              "fades out with distance.")
    ZPROPERTY(max_range,
              "Distance in world units where the lit area is cut off and `max_color` reached; "
              "10000000 by default. Each triangle is cut straight across, so a smaller "
              "`max_angle_step` gives a rounder edge.")
    ZPROPERTY(angle,
              "Direction of the light's cone in radians (0 along +x, counter-clockwise); 0 by "
              "default. Each `compute_light_mesh` rewrites it into the range above -pi up to pi.")
    ZPROPERTY(halfwidth, "Half the cone's opening in radians; pi (the default) or more lights all round.")
    ZPROPERTY(max_angle_step,
              "The widest angle one triangle may span, in radians; 2 pi by default. Smaller steps "
              "give smoother fades and rounder range cuts with more triangles; 0 or less means "
              "no limit.")
    ZMETHOD(compute_light_mesh,
            "(mesh, walls, pos) Appends the area lit from `pos` (in the walls' coordinates) to "
            "`mesh` as triangles. It neither clears `mesh` nor sets its `type`: clear it first "
            "and leave its type at triangles. Errors when `mesh` or `walls` is nil or there are "
            "more than 16777216 walls.")
ZCLASS_END
