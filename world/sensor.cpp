// CSensor, the fixture table and the world's sensor registry.
#include "world/sensor.h"

#include <cmath>
#include <string>

#include "core/script_error.h"
#include "script/doc_table.h"
#include "script/entry.h"
#include "world/contact_listener.h"
#include "world/gameobject.h"
#include "world/message.h"
#include "world/physics_compat.h"
#include "world/world.h"

namespace {

// This bounds `vs` in the "poly" branch; a ninth table entry is an error, not dropped.
constexpr int kMaxPolyPoints = b2_maxPolygonVertices;  // 8

// Pushes t[key] and tells whether it is present; an absent key is popped.
bool get_field(lua_State* L, int t, const char* key) {
    lua_pushstring(L, key);
    // `lua_rawget` bypasses `__index`, so only keys stored in the table itself count, and a key
    // holding nil reads as absent and takes the fallback.
    lua_rawget(L, t);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// The value on top of the stack, field `key` of the fixture table at `t`,
// is not what that field holds: an error about the table's argument.
[[noreturn]] void field_error(lua_State* L, int t, const char* key, const char* expected,
                              const char* hint = "") {
    // The text is limited to 192 bytes, and `snprintf` truncates rather than overflows. `hint` is
    // appended as it is, so callers begin it with "; ".
    char message[192];
    snprintf(message, sizeof message, "fixture field '%s': %s expected, got %s%s", key, expected,
             luaL_typename(L, -1), hint);
    zs::arg_error(L, t, message);
}

float number_field(lua_State* L, int t, const char* key, float fallback) {
    if (!get_field(L, t, key)) return fallback;
    int is_number = 0;
    // `lua_tonumberx` also accepts numeric strings such as "0.5". A boolean leaves `is_number` at
    // 0 and gives "number expected, got boolean".
    float v = zs::to_float(lua_tonumberx(L, -1, &is_number));
    if (!is_number) field_error(L, t, key, "number");
    // The value is popped only on success; the error path throws with it still on the stack.
    lua_pop(L, 1);
    return v;
}

lua_Integer integer_field(lua_State* L, int t, const char* key, lua_Integer fallback) {
    if (!get_field(L, t, key)) return fallback;
    int is_number = 0;
    // `lua_tointegerx` refuses a float with a fractional part, so 1.5 is reported as "number
    // expected" too.
    lua_Integer v = lua_tointegerx(L, -1, &is_number);
    if (!is_number) field_error(L, t, key, "number");
    lua_pop(L, 1);
    return v;
}

// A vector (pixels) read from the value on top of the stack, a part of the
// fixture table at `t`, in metres.
b2Vec2 vector_part(lua_State* L, int t, const char* part) {
    Vector_ v{0, 0};
    // `slot` is the value's absolute position at the top of the stack; `part` labels it in any
    // error raised while checking it.
    const int slot = lua_gettop(L);
    zs::check_part(L, t, slot, part, [&] { LCcheck_vector(L, slot, &v); });
    lua_pop(L, 1);
    // This converts pixels to metres; at 64 pixels a metre, {32, -64} becomes (0.5, -1).
    return b2Vec2(v.x * METRES_PER_PIXEL, v.y * METRES_PER_PIXEL);
}

// A vector field in metres; absent gives `fallback` when allowed.
b2Vec2 vector_field(lua_State* L, int t, const char* key, bool required, b2Vec2 fallback) {
    // A required field is pushed even when nil, so a missing `p1` fails inside `vector_part`
    // instead of taking `fallback`.
    if (required) {
        lua_pushstring(L, key);
        lua_rawget(L, t);
    } else if (!get_field(L, t, key)) {
        return fallback;
    }
    char part[64];
    snprintf(part, sizeof part, "fixture field '%s'", key);
    return vector_part(L, t, part);
}

void check_point(const b2Vec2& p) {
    // Each coordinate is checked in metres; the message converts the bound back to pixels.
    if (!b2compat::coordinate_acceptable(p.x) || !b2compat::coordinate_acceptable(p.y))
        script_error("fixture coordinates must be finite numbers within %g pixels of the body",
                     static_cast<double>(b2compat::max_extent * PIXELS_PER_METRE));
}

void check_finite(float v, const char* key) {
    // This rejects NaN and infinities, which would slip past range tests such as `v < 0`, since
    // comparisons with NaN are false.
    if (!std::isfinite(v)) script_error("fixture %s must be a finite number", key);
}

// Density, friction and restitution: past this the products the solver
// forms overflow a float and turn into NaN in every body they touch.
constexpr float kMaterialMax = 1e6f;

void check_material(float v, const char* key) {
    check_finite(v, key);
    // The range is inclusive, so 0 and 1e6 are both accepted.
    if (v < 0 || v > kMaterialMax)
        script_error("fixture %s must be from 0 to %g, got %g", key, static_cast<double>(kMaterialMax),
                     static_cast<double>(v));
}

// The keys read_fixture_table reads.
const zs::DocTable fixture_keys(
    "fixture", "Physics", "Fixture table keys",
    "The table written to a CSensor's `fixture` (`go:add_component(\"CSensor\", {fixture = {type "
    "= \"circle\", radius = 16}})`) to give its game object's body a collision shape. Lengths "
    "are pixels in the body's frame, 64 to a metre, within 64,000,000 of its origin. The whole "
    "table is checked first: a mistake, or a shape the physics engine would refuse, is a script "
    "error and the sensor keeps the shape it had.",
    {{"type", "string", "\"rect\", \"circle\", \"poly\" or \"edge\"; required."},
     {"density", "number",
      "Mass per square metre (64 by 64 pixels), not negative; 0 by default. A dynamic body whose "
      "shapes give it no mass gets 1 kilogram."},
     {"friction", "number", "Surface friction, usually 0 to 1; 0.2 by default."},
     {"restitution", "number", "Bounciness, 0 (none, the default) to 1 (keeps its speed)."},
     {"category", "integer", "The shape's collision category bits (16 bits); 1 by default."},
     {"mask", "integer", "The categories it collides with; 0xFFFF (all) by default."},
     {"group", "integer",
      "Collision group: shapes sharing a positive group always collide, a negative one never, "
      "whatever their categories; 0 (none) by default."},
     {"sensor", "boolean",
      "True makes the shape report contacts without pushing anything; false by default."},
     {"w", "number", "\"rect\": the full width; required, positive."},
     {"h", "number", "\"rect\": the full height; required, positive."},
     {"center", "vector", "\"rect\" and \"circle\": the centre; {0, 0} by default."},
     {"radius", "number", "\"circle\": the radius; required, positive."},
     {"points", "table",
      "\"poly\": an array of 3 to 8 vectors; their convex hull is the shape, and points that "
      "enclose no area are refused."},
     {"p1", "vector", "\"edge\": one end of the segment; required."},
     {"p2", "vector", "\"edge\": the other end; required, at least 0.32 pixels from `p1`."}});

// Every shape a table can describe; the one in use is `shape`.
struct ShapeBuild {
    // `def.shape` points at one of the other members, so a `ShapeBuild` must outlive the
    // `CreateFixture` call that copies it.
    b2FixtureDef def;
    b2PolygonShape poly;
    b2CircleShape circle;
    b2EdgeShape edge;
};

// Reads and checks the whole table at `t` into `out`; throws on the first
// mistake, before anything in the world has changed.
void read_fixture_table(lua_State* L, int t, ShapeBuild* out) {
    // Material and filter fields are read and checked before the shape, so a bad material is
    // reported even when the type is also wrong.
    b2FixtureDef& def = out->def;
    def.density = number_field(L, t, "density", 0.0f);
    def.restitution = number_field(L, t, "restitution", 0.0f);
    def.friction = number_field(L, t, "friction", 0.2f);
    if (std::isfinite(def.density) && def.density < 0) script_error("fixture density must not be negative");
    check_material(def.density, "density");
    check_material(def.restitution, "restitution");
    check_material(def.friction, "friction");
    // The cast keeps the low 16 bits, so a category of 0x10001 becomes 1.
    def.filter.categoryBits = static_cast<uint16>(integer_field(L, t, "category", 1));
    def.filter.maskBits = static_cast<uint16>(integer_field(L, t, "mask", 0xFFFF));
    def.filter.groupIndex = static_cast<int16>(integer_field(L, t, "group", 0));
    // An absent key leaves `isSensor` at `b2FixtureDef`'s default. Any other value counts by Lua
    // truthiness, so 0 means true.
    if (get_field(L, t, "sensor")) {
        def.isSensor = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }

    lua_pushliteral(L, "type");
    lua_rawget(L, t);
    // A missing type reports "got nil" together with the list of accepted types.
    if (lua_type(L, -1) != LUA_TSTRING)
        field_error(L, t, "type", "string", "; the type is 'rect', 'poly', 'circle' or 'edge'");
    size_t length = 0;
    const char* type = lua_tolstring(L, -1, &length);
    // The copy lets the string outlive the pop and compares by the full length.
    std::string kind(type, length);
    lua_pop(L, 1);

    if (kind == "rect") {
        lua_pushliteral(L, "w");
        lua_rawget(L, t);
        // Only a real number passes here; a numeric string is refused, unlike the optional fields
        // read through `number_field`.
        if (lua_type(L, -1) != LUA_TNUMBER) script_error("rect fixture type requires a width (w)");
        float w = zs::to_float(lua_tonumber(L, -1));
        lua_pop(L, 1);
        lua_pushliteral(L, "h");
        lua_rawget(L, t);
        if (lua_type(L, -1) != LUA_TNUMBER) script_error("rect fixture type requires a height (h)");
        float h = zs::to_float(lua_tonumber(L, -1));
        lua_pop(L, 1);
        // Negated comparisons also catch NaN, which fails `w > 0`.
        if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
            script_error("rect fixture width and height must be positive finite numbers");
        b2Vec2 center = vector_field(L, t, "center", false, b2Vec2(0, 0));
        check_point(center);
        // These are half extents in metres: w 64 and h 32 give hx 0.5 and hy 0.25.
        float hx = w * 0.5f * METRES_PER_PIXEL, hy = h * 0.5f * METRES_PER_PIXEL;
        if (!b2compat::box_acceptable(hx, hy, center))
            script_error(
                "rect fixture of %g x %g pixels is too small or too large for the "
                "physics engine",
                static_cast<double>(w), static_cast<double>(h));
        out->poly.SetAsBox(hx, hy, center, 0.0f);
        def.shape = &out->poly;
    } else if (kind == "poly") {
        lua_pushliteral(L, "points");
        lua_rawget(L, t);
        if (!lua_istable(L, -1)) script_error("poly fixture requires point table");
        // The table's absolute slot keeps `lua_rawgeti` pointing at it while points are pushed
        // above it.
        int points = lua_gettop(L);
        b2Vec2 vs[kMaxPolyPoints];
        int n = 0;
        // Points are read from index 1 until the first entry that is not a table, so {a, b, c,
        // nil, d} yields three points and `d` is ignored.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, points, i);
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            // The count is checked before storing, so `vs` is never written past its end.
            if (n == kMaxPolyPoints)
                script_error("poly fixture can not have more than %d points", kMaxPolyPoints);
            char part[64];
            snprintf(part, sizeof part, "fixture field 'points', point [%d]", i);
            // `vector_part` pops the point, leaving the points table on top for the next index.
            vs[n] = vector_part(L, t, part);
            check_point(vs[n]);
            ++n;
        }
        lua_pop(L, 1);
        if (n < 3) script_error("poly fixture needs at least 3 points, got %d", n);
        // Degenerate points are refused here, before `Set` builds anything from them.
        if (!b2compat::polygon_acceptable(vs, n))
            script_error(
                "poly fixture points enclose no area (collinear, repeated or closer "
                "together than the physics engine allows)");
        out->poly.Set(vs, n);
        def.shape = &out->poly;
    } else if (kind == "circle") {
        lua_pushliteral(L, "radius");
        lua_rawget(L, t);
        if (lua_type(L, -1) != LUA_TNUMBER) script_error("circle fixture type requires a radius");
        float r = zs::to_float(lua_tonumber(L, -1));
        lua_pop(L, 1);
        b2Vec2 center = vector_field(L, t, "center", false, b2Vec2(0, 0));
        check_point(center);
        // The radius is converted before the check: 16 pixels becomes 0.25 metres.
        if (!b2compat::circle_acceptable(center, r * METRES_PER_PIXEL))
            script_error("circle fixture radius must be a positive finite number");
        out->circle.m_radius = r * METRES_PER_PIXEL;
        out->circle.m_p = center;
        def.shape = &out->circle;
    } else if (kind == "edge") {
        b2Vec2 p1 = vector_field(L, t, "p1", true, b2Vec2(0, 0));
        b2Vec2 p2 = vector_field(L, t, "p2", true, b2Vec2(0, 0));
        check_point(p1);
        check_point(p2);
        // The minimum distance reported is `b2_linearSlop` expressed in pixels.
        if (!b2compat::edge_acceptable(p1, p2))
            script_error("edge fixture end points must be at least %g pixels apart",
                         static_cast<double>(b2_linearSlop * PIXELS_PER_METRE));
        b2compat::set_edge(&out->edge, p1, p2);
        def.shape = &out->edge;
    } else {
        // The comparisons above are exact, so "Rect" or "CIRCLE" lands here.
        script_error("fixture type `%s' is not recognized", kind.c_str());
    }
}

// Takes the fixture off its body and out of the world's registry.
void drop_fixture(CSensor* sensor, b2Fixture* f) {
    World* world = sensor->go->world;
    // The registry entry is removed before the fixture is freed, so the map never holds a
    // destroyed fixture's pointer.
    world->unregister_fixture(f);
    b2Body* body = f->GetBody();
    body->DestroyFixture(f);
    // The body's mass is recomputed from whatever fixtures remain.
    b2compat::reset_mass(body);
}

}  // namespace

void LuaValue<Fixture>::check(lua_State* L, Fixture* out, int index) {
    index = lua_absindex(L, index);
    if (!lua_istable(L, index)) script_error("fixture table required");
    CSensor* sensor = static_cast<CSensor*>(out->owner);
    // `owner` is set by `CSensor`'s constructor; a `Fixture` without one has no body to attach to.
    if (!sensor) script_error("this fixture belongs to no sensor");
    World* world = sensor->go->world;
    // Box2D refuses to create or destroy fixtures while its world is locked inside a step, as in
    // contact callbacks.
    if (world->physics.IsLocked()) script_error("fixtures cannot change during a physics step");

    ShapeBuild build;
    // An error here throws before the old fixture is touched, so the sensor keeps its previous
    // shape.
    read_fixture_table(L, index, &build);

    // The old shape is dropped only after the new table has passed every check.
    if (out->fixture) {
        drop_fixture(sensor, out->fixture);
        out->fixture = nullptr;
    }
    // The fixture's user data points back at the sensor.
    b2compat::set_user_data(&build.def, sensor);
    b2Body* body = sensor->go->physics_body();
    out->fixture = body->CreateFixture(&build.def);
    // The body's mass is recomputed so the new shape's density takes effect.
    b2compat::reset_mass(body);
    // Registration lets the contact listener map this fixture to its sensor.
    world->register_fixture(out->fixture, sensor);
}

// The property is write-only: any read lands here as a script error.
void LuaValue<Fixture>::push(lua_State*, const Fixture&) { script_error("don't know how to push Fixture"); }

// A sensor acts through its fixture and the contact callbacks alone.
CSensor::CSensor(GO* owner) : Component(owner, PRIORITY_EARLY) {
    // This is how `LuaValue<Fixture>::check` finds the sensor and its body from the property it
    // writes.
    fixture.owner = this;
    update_does_nothing(typeid(CSensor));
}

CSensor::~CSensor() {
    // This is null when no shape was ever made, or after `fixture_gone`.
    if (fixture.fixture) drop_fixture(this, fixture.fixture);
}

void CSensor::post(GO* other, const char* content, unsigned length) {
    // A contact with no game object on the other side posts nothing.
    if (!other) return;
    // The message is built through the other game object, its source, and delivered to this
    // sensor's own game object.
    Message* m = other->create_message(kind, content, length);
    go->send_message(m);
}

// The lengths are the literals' lengths without the terminator: "BEGIN" is 5 and "END" is 3.
void CSensor::beginContact(GO* other) { post(other, "BEGIN", 5); }
void CSensor::endContact(GO* other) { post(other, "END", 3); }

// The registry is keyed by fixture pointer; `unregister_fixture` erases by the same key.
void World::register_fixture(b2Fixture* f, CSensor* sensor) { contact_listener->sensors.emplace(f, sensor); }

void World::unregister_fixture(b2Fixture* f) { contact_listener->sensors.erase(f); }

ZCLASS(CSensor, Component,
       "Gives its game object's body one collision shape, described by a fixture table, and "
       "posts the game object a message whenever the shape starts or stops touching another: "
       "content \"BEGIN\" or \"END\", source the other game object. For several shapes, add "
       "several sensors.")
    ZPROPERTY(fixture,
              "Write a fixture table (see Fixture table keys) to make or replace the "
              "shape; a wrong table is a script error and keeps the shape it had. "
              "Write-only: reading it is a script error.")
    ZPROPERTY(kind, "The kind of its contact messages; 0 at first.")
ZCLASS_END
