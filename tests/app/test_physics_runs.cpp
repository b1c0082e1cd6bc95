// Physics through the real executable: contact messages, a ray cast, a
// joint at its limit, a platformer's footing and refused fixture tables, as
// the fixture tests/fixtures/physics prints them.
#include "support/fixture_run.h"

namespace {

TEST(PhysicsRuns, ContactsRaysJointsAndFootingThroughTheEngine) {
    REQUIRE_DISPLAY();
    FixtureRun run("physics");
    run_to_end(run);
    ASSERT_EQ(run.exit_code(), 0) << run.err();
    EXPECT_EQ(run.out(),
              "refused poly true: poly fixture needs at least 3 points, got 2\n"
              "refused rect true: rect fixture width and height must be positive finite numbers\n"
              "refused circle true: circle fixture radius must be a positive finite number\n"
              "refused edge true: edge fixture end points must be at least 0.32 pixels apart\n"
              "box BEGIN from floor true\n"
              "ray floor true at (100.0, 100.0) normal (0.0, 64.0) fraction 0.667\n"
              "ray every 1\n"
              "bob at the lower limit true\n"
              "hero on floor true changes 1\n"
              "box END from floor true\n"
              "destroyed joint true: this RevJoint's joint was destroyed\n")
        << run.err();
}

}  // namespace
