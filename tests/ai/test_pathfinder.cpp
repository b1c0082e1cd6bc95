// Path finding on small maps against expected step lists, paths and path
// instances from scripts, and path following.
#include <string>
#include <vector>

#include "ai/brain.h"
#include "ai/pathfinder.h"
#include "support/game_test.h"

namespace {

constexpr int kTile = 16;

// A map of 16 x 16 px tiles from rows of '.' (walkable) and '#' (not),
// row 0 first. Spec 0 has no walk bit, spec 1 has it.
TileMap* make_map(const std::vector<std::string>& rows) {
    int width = int(rows[0].size());
    int height = int(rows.size());
    auto* map = new TileMap(width, height, kTile, kTile);
    map->specs = {{nullptr, 0}, {nullptr, TILE_WALK}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) map->tiles[size_t(y * width + x)] = rows[y][x] == '.' ? 1 : 0;
    return map;
}

Vector_ centre(int x, int y) { return {float(x * kTile + kTile / 2), float(y * kTile + kTile / 2)}; }

// The route's steps, or {-1} for no route.
std::vector<int> route(TileMap* map, Vector_ from, Vector_ to) {
    TileMapPathfinder finder;
    Path* p = finder.findpath(map, from, to);
    if (!p) return {-1};
    p->reference();
    std::vector<int> steps(p->steps, p->steps + p->nsteps);
    p->release();
    return steps;
}

TEST(Pathfinder, FindsTheExpectedRouteOnSmallMaps) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Vector_ from, to;
        std::vector<int> steps;  // goal first; {-1}: no route
    };
    const std::vector<Case> cases = {
        {"corridor", {"..."}, centre(0, 0), centre(2, 0), {2, 1, 0}},
        {"one tile", {"."}, centre(0, 0), centre(0, 0), {0}},
        {"both points in one unwalkable tile", {"#."}, {1, 1}, {15, 15}, {0}},
        {"the start need not be walkable", {"#.."}, centre(0, 0), centre(2, 0), {2, 1, 0}},
        {"the goal must be walkable", {"..#"}, centre(0, 0), centre(2, 0), {-1}},
        {"goal walled off", {".#."}, centre(0, 0), centre(2, 0), {-1}},
        // Equally short routes: the heap's tie rules and the neighbour
        // order (up, down, left, right) choose.
        {"open 2 x 2 up first", {"..", ".."}, centre(0, 0), centre(1, 1), {3, 2, 0}},
        {"open 2 x 2 down first", {"..", ".."}, centre(1, 1), centre(0, 0), {0, 1, 3}},
        {"open 3 x 3", {"...", "...", "..."}, centre(0, 0), centre(2, 2), {8, 7, 6, 3, 0}},
        {"winding", {".#...", "...#."}, centre(0, 0), centre(4, 1), {9, 4, 3, 2, 7, 6, 5, 0}},
        // Tiles 1 and 2 touch only through the row's end: no route either way.
        {"no move off the last column into the next row", {"#.", ".#"}, centre(1, 0), centre(0, 1), {-1}},
        {"no move off column 0 into the row below", {"#.", ".#"}, centre(0, 1), centre(1, 0), {-1}},
        // Stepping right off tile 2 would reach tile 3 in one move; the
        // route goes round instead.
        {"no wrap shortcut", {"#..", ".#.", "..."}, centre(2, 0), centre(0, 1), {3, 6, 7, 8, 5, 2}},
        // Points outside the map, including one left of row 1 whose index
        // would fold into row 0.
        {"start left of the map", {"..."}, {-1, 8}, centre(2, 0), {-1}},
        {"goal above the map", {"..."}, centre(0, 0), {8, 16}, {-1}},
        {"start folded into another row", {"...", "..."}, {-1, 20}, centre(2, 0), {-1}},
        {"start not a number", {"..."}, {0.0f / 0.0f, 8}, centre(2, 0), {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileMap* map = make_map(c.rows);
        EXPECT_EQ(route(map, c.from, c.to), c.steps);
        map->release();
    }
}

TEST(Pathfinder, CrossesALargeOpenMapWithoutRunningOutOfMemory) {
    std::vector<std::string> rows(300, std::string(300, '.'));
    TileMap* map = make_map(rows);
    std::vector<int> steps = route(map, centre(0, 0), centre(299, 299));
    ASSERT_EQ(steps.size(), 599u);
    EXPECT_EQ(steps.front(), 299 * 300 + 299);
    EXPECT_EQ(steps.back(), 0);
    map->release();
}

TEST(Pathfinder, FollowPathAdvancesOnlyStrictlyInsideTheRadius) {
    TileMap* map = make_map({"..."});
    TileMapPathfinder finder;
    Path* path = finder.findpath(map, centre(2, 0), centre(0, 0));  // steps 0, 1, 2
    ASSERT_TRUE(path);
    path->reference();
    struct Case {
        int current;
        Vector_ position;
        int next;     // current step after the call
        float force;  // x; speed 50, radius 8 doubling as the slowing distance
    };
    const Case cases[] = {
        {0, {8 + 7.9f, 8}, 1, 50},   // 7.9 from (8, 8): on toward (24, 8)
        {0, {8 + 8.0f, 8}, 0, -50},  // exactly 8: stays, back toward (8, 8)
        {2, {40 - 4.0f, 8}, 2, 25},  // the last step is never passed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        PathInstance pi(path);
        pi.current = c.current;
        Steering s;
        s.begin({1000, 50, 0}, 0.016f);
        s.followpath(&pi, c.position, {0, 0}, 8);
        EXPECT_EQ(pi.current, c.next);
        EXPECT_NEAR(s.force.x, c.force, 1e-3);
        EXPECT_NEAR(s.force.y, 0, 1e-3);
    }
    path->release();
    map->release();
}

class PathScript : public GameTest {
protected:
    void put_map(const char* name, TileMap* map) {
        LCpush_lut(L, map);
        lua_setglobal(L, name);
        map->release();  // the script's reference keeps it
    }
};

TEST_F(PathScript, ScriptsFindPathsAndReadTheirSteps) {
    start();
    put_map("map", make_map({"...", ".#."}));
    ok("finder = game:create_object('TileMapPathfinder')\n"
       "p = finder:findpath(map, {40, 24}, {8, 8})\n"
       "n = p:nsteps()\n"
       "first = p:step(0)[1] .. ',' .. p:step(0)[2]\n"
       "last = p:step(n - 1)[1] .. ',' .. p:step(n - 1)[2]\n"
       "none = tostring(finder:findpath(map, {8, 8}, {24, 24}))\n"
       "map = nil collectgarbage()\n"  // the path keeps its map
       "still = p:step(1)[1]\n");
    EXPECT_EQ(global("n"), "4");
    EXPECT_EQ(global("first"), "8,8");
    EXPECT_EQ(global("last"), "40,24");
    EXPECT_EQ(global("none"), "nil");
    EXPECT_EQ(global("still"), "24");

    FrameScope f;
    const std::pair<const char*, const char*> refused[] = {
        {"p:step(4)", "can't index at 4, only have 4 steps"},
        {"p:step(-1)", "can't index at -1, only have 4 steps"},
        {"p:nsteps(9)", "nsteps cannot be written"},
        {"finder:findpath(nil, {0, 0}, {0, 0})", "findpath needs a TileMap"},
    };
    for (const auto& r : refused) {
        std::string message = run(r.first);
        EXPECT_NE(message.find(r.second), std::string::npos) << r.first << ": " << message;
    }
    EXPECT_EQ(run("assert(p:nsteps() == 4)"), "");
}

TEST_F(PathScript, FollowPathBrainWalksItsPathAndReportsTheEnd) {
    start(
        "function game_init()\n"
        "  world:gravity({0, 0})\n"
        "  a = world:create_go()\n"
        "  a:add_component('CSensor', {fixture = {type = 'circle', radius = 4, density = 1}})\n"
        "  a:body_type(2)\n"
        "  cb = a:add_component('CBrain')\n"
        "end\n");
    put_map("map", make_map({"...."}));
    ok("finder = game:create_object('TileMapPathfinder')\n"
       "b = game:create_object('FollowPathBrain')\n"
       "b:params({force_max = 2000, speed_max = 100})\n"
       "idle = tostring(b:path())\n"
       "cb:brain(b)\n");
    frame(16);
    EXPECT_EQ(global("idle"), "nil");
    ok("p = finder:findpath(map, {56, 8}, {8, 8})\n"
       "b:path(p)\n"
       "a:pos({8, 8})\n"
       "same = b:path() == p\n");
    EXPECT_EQ(global("same"), "true");
    // Walk the path; stop at the end and then hear of it.
    for (int i = 0; i < 200; ++i) frame(16);
    ok("x, y = a:pos()[1], a:pos()[2]\n");
    EXPECT_NEAR(number("x"), 56, 1.5);
    EXPECT_NEAR(number("y"), 8, 0.5);

    auto* cb = [&] {
        lua_getglobal(L, "cb");
        CBrain* c = LCcheck_object_of<CBrain>(L, -1);
        lua_pop(L, 1);
        return c;
    }();
    Vector_ still{0, 0};
    cb->go->set_vel(&still);
    FrameScope fs;
    cb->update(0.016f);
    ASSERT_NE(cb->go->inbox.head, nullptr);
    EXPECT_EQ(reinterpret_cast<Message*>(cb->go->inbox.head)->kind, PATH_END_MESSAGE);
    ASSERT_EQ(run("b:path(nil) cleared = tostring(b:path())"), "");
    EXPECT_EQ(global("cleared"), "nil");
}

}  // namespace
