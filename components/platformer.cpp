// CPlatformer: a chamfered box and the game object it stands on.
#include "components/platformer.h"

#include <cmath>
#include <cstdio>

#include "world/gameobject.h"
#include "world/physics_compat.h"

// Body type 2 is set at construction, before init runs, so the body becomes dynamic even if no
// shape is ever made.
CPlatformer::CPlatformer(GO* owner) : Component(owner, PRIORITY_EARLY) { b2compat::set_type(go->physics_body(), 2); }

// Only a fixture that init made is removed, and the mass is recomputed so the body no longer
// carries that fixture's density.
CPlatformer::~CPlatformer() {
    if (fixture) {
        b2Body* body = go->physics_body();
        body->DestroyFixture(fixture);
        b2compat::reset_mass(body);
    }
}

// Null when no handle is held; otherwise whatever the handle's go holds.
GO* CPlatformer::parent() const { return parent_ ? parent_->go : nullptr; }

void CPlatformer::set_parent(GO* g) { parent_.reset(g ? g->handle() : nullptr); }

// The fixture guard lets init build at most one shape. With w = h = 10 and no offset, the corners
// in pixels are (-4,-5), (4,-5), (5,-4), (5,5), (-5,5), (-5,-4): a 1-pixel chamfer on both corners
// at oy - b.
void CPlatformer::init() {
    if (fixture) return;
    const float a = w * 0.5f * METRES_PER_PIXEL;
    const float b = h * 0.5f * METRES_PER_PIXEL;
    const float k = 0.1f * w * METRES_PER_PIXEL;
    const float ox = offset.x * METRES_PER_PIXEL;
    const float oy = offset.y * METRES_PER_PIXEL;
    const b2Vec2 vs[6] = {
        {ox - a + k, oy - b}, {ox + a - k, oy - b}, {ox + a, oy - b + k},
        {ox + a, oy + b},     {ox - a, oy + b},     {ox - a, oy - b + k},
    };
    // Written as !(w > 0) so that a NaN width or height also fails; polygon_acceptable turns away
    // corners the physics library would not take.
    if (!(w > 0) || !(h > 0) || !b2compat::polygon_acceptable(vs, 6)) {
        fprintf(stderr, "WARNING: CPlatformer of %g x %g pixels makes no shape\n", static_cast<double>(w),
                static_cast<double>(h));
        return;
    }
    // Density must be finite and not negative, but friction only has to be finite.
    if (!std::isfinite(density) || density < 0 || !std::isfinite(friction)) {
        fprintf(stderr,
                "WARNING: CPlatformer density and friction must be finite, density "
                "not negative; it makes no shape\n");
        return;
    }
    b2PolygonShape shape;
    shape.Set(vs, 6);
    b2FixtureDef def;
    def.shape = &shape;
    def.density = density;
    def.friction = friction;
    def.restitution = 0.0f;
    // The fixture points back to this component through its user data.
    b2compat::set_user_data(&def, this);
    fixture = go->physics_body()->CreateFixture(&def);
    b2compat::reset_mass(go->physics_body());
}

// Without a fixture nothing is found, so a held parent is cleared and that change is reported.
void CPlatformer::update(float) {
    GO* before = parent();
    GO* found = nullptr;
    if (fixture) {
        Vector_ p;
        go->pos(&p);
        // Walks the body's contacts; only touching, sensor-free ones that involve this fixture and
        // have at least one manifold point go on.
        for (b2ContactEdge* e = go->physics_body()->GetContactList(); e; e = e->next) {
            b2Contact* c = e->contact;
            if (!c->IsTouching()) continue;
            b2Fixture* fa = c->GetFixtureA();
            b2Fixture* fb = c->GetFixtureB();
            if (fa->IsSensor() || fb->IsSensor()) continue;
            if (fa != fixture && fb != fixture) continue;
            if (c->GetManifold()->pointCount < 1) continue;
            b2WorldManifold wm;
            c->GetWorldManifold(&wm);
            // The normal points from A to B: standing on the other body
            // means it points down when this fixture is A, up when it is B.
            bool upright = fa == fixture ? wm.normal.y < 0 : wm.normal.y > 0;
            // Only the first manifold point is compared with the game object's y, after converting
            // it from metres to pixels.
            bool below = p.y > PIXELS_PER_METRE * wm.points[0].y;
            if (upright && below) {
                // The other body's user data is taken as its game object, and the first contact
                // that passes every test wins.
                found = static_cast<GO*>(b2compat::user_data(e->other));
                break;
            }
        }
    }
    set_parent(found);
    // The message goes out only when the found game object differs from the one held before this
    // update.
    if (found != before) go->send_message(go->create_message(kFootingMessage, nullptr, 0));
}

ZCLASS(CPlatformer, Component,
       "A platform-game character's body and footing: a box with its two lower corners cut "
       "(so it slides over small steps), and the game object it stands on. Adding it makes "
       "the body dynamic. The shape is made at the game object's next update from the values "
       "set by then (give them in `add_component`'s table); later changes do not reshape it. "
       "Whenever what it stands on changes (landing, leaving, stepping across) the game object "
       "gets a message of kind 3 with no content.")
    ZGETSET(parent, parent, set_parent,
            "The game object it stands on, or nil; one deleted since reads nil. Each update "
            "looks again and overwrites what a script wrote.")
    ZPROPERTY(offset,
              "The box's centre relative to the game object, in pixels; {0, 0} at first. Read "
              "when the shape is made.")
    ZPROPERTY(w,
              "Box width in pixels, 10 by default; the cut corners take a tenth of it. Read when "
              "the shape is made: a box not above 0 or too small for the physics makes no "
              "shape (a warning is printed).")
    ZPROPERTY(h,
              "Box height in pixels, 10 by default. Read when the shape is made: one not above "
              "0 makes no shape (a warning is printed).")
    ZPROPERTY(density,
              "Mass per square metre (64 x 64 pixels); 1 by default. Read when the shape is "
              "made; a negative one makes no shape.")
    ZPROPERTY(friction,
              "Friction against what it touches, usually 0 to 1; 0.2 by default. Read when "
              "the shape is made.")
ZCLASS_END
