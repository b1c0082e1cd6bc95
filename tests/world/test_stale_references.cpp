// Script references to objects the engine deleted on its own schedule: any
// use raises "attempt to use a deleted <class>", never touches the freed
// object, and the reference still prints and compares.
#include "support/game_test.h"

namespace {

class StaleReferences : public GameTest {};

TEST_F(StaleReferences, UsingAReferenceToADeletedObjectIsAScriptError) {
    struct Case {
        const char* setup;  // makes `x` and asks for its deletion
        const char* use;    // a use of `x` after the next frame
        const char* error;
    };
    const Case cases[] = {
        {"x = world:create_go():add_component('Camera') x:delete_me(1)", "x:viewport()",
         "attempt to use a deleted Camera"},
        {"local g = world:create_go() x = g:add_component('Camera') g:delete_me(1)",
         "x:viewport({0, 0, 1, 1})", "attempt to use a deleted Camera"},
        {"local g = world:create_go() x = camera:metaclass_object():spawn(g) g:delete_me(1)", "x:delete_me()",
         "attempt to use a deleted Camera"},
        {"x = game:create_world() x:delete_me(1)", "x:time_scale()", "attempt to use a deleted World"},
        {"local w = game:create_world() x = w:create_go():add_component('Camera') w:delete_me(1)",
         "stage:find_component('Camera', x)", "attempt to use a deleted Camera"},
        {"x = world:create_go() x:delete_me(1)", "x:pos()", "object is no longer valid"},
    };
    start();
    for (const Case& c : cases) {
        ok(c.setup);
        frame();
        frame();
        FrameScope f;
        std::string error = run(c.use);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.setup << " / " << c.use << ": " << error;
    }
}

TEST_F(StaleReferences, ADeletedObjectStillPrintsComparesAndIsCollected) {
    start();
    ok("x = world:create_go():add_component('Camera') x:delete_me(1)");
    frame();
    ok("s, same = tostring(x), x == x");
    EXPECT_EQ(global("s"), "Camera (deleted)");
    EXPECT_EQ(global("same"), "true");
    ok("x, y = nil, nil collectgarbage()");
}

}  // namespace
