// Skeletal animation: posing at a few times against hand-computed bone
// positions, the loader's refusals of damaged and truncated files, and
// CSpriterSprite playing an animation through a running game.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "anim_writer.h"
#include "atlas_writer.h"
#include "support/fuzz.h"
#include "support/gl_game_test.h"
#include "effects/spriter_sprite.h"
#include "effects/spriter.h"
#include "render/sprite.h"
#include "core/seam.h"
#include "world/game_loaders.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// One bone (timeline 0) 100 pixels right of the position, turning forward
// from 0 to a quarter turn between keys at 0 and 500 ms. On it, the image
// "img1" (10 x 20, timeline 1) at (10.5, 0.25), pivot at its top-left,
// half height, its own angle held (spin 0) at 0.3 then 1.0. A second image
// (timeline 2) without a parent at (-50, 20).
AnimDef walker(const std::string& name, int looping) {
    KeyDef bone0{"", 0, 0, 0, 1, 1, 100, 0, 1};
    KeyDef bone1{"", kPi / 2, 0, 0, 1, 1, 100, 0, 1};
    KeyDef arm0{"img1", 0.3f, 0, 1, 1, 0.5f, 10.5f, 0.25f, 0};
    KeyDef arm1{"img1", 1.0f, 0, 1, 1, 0.5f, 10.5f, 0.25f, 0};
    KeyDef free{"img1", 0, 0, 0, 1, 1, -50, 20, 0};
    return AnimDef{name,
                   1000,
                   looping,
                   {{0, {{1, 0, 0}, {2, 0, -1}}, {{0, 0, -1}}}, {500, {{1, 1, 0}, {2, 1, -1}}, {{0, 1, -1}}}},
                   {{bone0, bone1}, {arm0, arm1}, {free, free}}};
}

std::vector<AnimDef> walker_file() {
    return {walker("walk", 1), walker("once", 0), AnimDef{"empty", 1000, 1, {}, {}}};
}

class SpriterPosing : public GLGameTest {
protected:
    MemoryAtlas atlas{"img", {{10, 20}}};
    Entity* entity = nullptr;
    std::string path;

    void SetUp() override {
        GLGameTest::SetUp();
        if (HasFatalFailure()) return;
        path = (dir / "walker.anim").string();
        write_bytes(path, encode_animations(walker_file()));
        char error[256] = "";
        entity = spriter_try_load(path.c_str(), &atlas.atlas, error, sizeof error);
        ASSERT_NE(entity, nullptr) << error;
    }
    void TearDown() override {
        spriter_free(entity);
        GLGameTest::TearDown();
    }

    // Converts tests/data/<scml> with the importer to <anim> in the test's
    // folder and loads that; null once a failure is recorded.
    Entity* import_scml(const char* scml, const char* anim) {
        const std::string out = (dir / anim).string();
        const std::string command = "python3 " + (source_dir / "tools" / "scml_import.py").string() + " " +
                                    (source_dir / "tests" / "data" / scml).string() + " " + out;
        if (system(command.c_str()) != 0) {
            ADD_FAILURE() << command;
            return nullptr;
        }
        char error[256] = "";
        Entity* imported = spriter_try_load(out.c_str(), &atlas.atlas, error, sizeof error);
        if (!imported) ADD_FAILURE() << error;
        return imported;
    }
};

TEST_F(SpriterPosing, BonesCarryTheirImagesThroughInterpolatedKeys) {
    struct Case {
        const char* animation;
        int time;
        float scale_x;
        int x, y;  // the first image, on the bone
        float angle;
        int w, h;
        int free_x;  // the second image, without a parent, at y 320
    } cases[] = {
        {"walk", 0, 1, 610, 300, 0.3f, 10, 10, 450},
        {"walk", 250, 1, 607, 307, kPi / 4 + 0.3f, 10, 10, 450},       // halfway: an eighth turn
        {"walk", 750, 1, 592, 292, 5 * kPi / 4 + 1.0f, 10, 10, 450},   // key 1 on to key 0 at 1000, forward
        {"walk", 2300, 1, 605, 308, 0.3f * kPi + 0.3f, 10, 10, 450},   // looping: 300, t = 0.6
        {"once", 1500, 1, 599, 310, kPi / 2 + 1.0f, 10, 10, 450},      // held at its end
        {"walk", 250, -1, 392, 307, -(kPi / 4 + 0.3f), -10, 10, 550},  // mirrored
    };
    for (const auto& c : cases) {
        r->begin_frame();
        Vector_ pos{500, 300};
        BaseSprite_* head =
            spriter_append(nullptr, spriter_find(entity, c.animation), &pos, c.scale_x, 1, uint16_t(c.time));
        ASSERT_NE(head, nullptr);
        ASSERT_EQ(head->count, 2) << c.animation << " " << c.time;
        const BaseSprite_* arm = head;
        const BaseSprite_* free = head->next;
        EXPECT_EQ(arm->x, c.x) << c.animation << " " << c.time;
        EXPECT_EQ(arm->y, c.y) << c.animation << " " << c.time;
        EXPECT_NEAR(arm->angle, c.angle, 1e-3) << c.animation << " " << c.time;
        EXPECT_EQ(arm->w, c.w);
        EXPECT_EQ(arm->h, c.h);
        EXPECT_FLOAT_EQ(arm->origin_x, 0.0f);
        EXPECT_FLOAT_EQ(arm->origin_y, 1.0f);
        EXPECT_EQ(free->x, c.free_x) << c.animation << " " << c.time;
        EXPECT_EQ(free->y, 320);
        EXPECT_NEAR(free->angle, 0.0f, 1e-6);
        EXPECT_EQ(free->next, nullptr);
        r->end_frame();
    }
}

TEST_F(SpriterPosing, AnAnimationWithoutMainlineKeysAddsNothing) {
    r->begin_frame();
    Vector_ pos{0, 0};
    BaseSprite_* list = make_sprite();
    list->next = nullptr;
    list->count = 1;
    EXPECT_EQ(spriter_append(list, spriter_find(entity, "empty"), &pos, 1, 1, 100), list);
    r->end_frame();
    EXPECT_EQ(spriter_try_find(entity, "run"), nullptr);
    EXPECT_THROW(spriter_find(entity, "run"), ScriptError);
}

TEST(SpriterAngles, SpinPicksTheWayRound) {
    EXPECT_FLOAT_EQ(clerp(6.0f, 0.5f, 1, 1.0f), 0.5f + 2 * kPi);  // forward through a whole turn
    EXPECT_FLOAT_EQ(clerp(0.5f, 6.0f, -1, 0.5f), 0.5f + (6.0f - 2 * kPi - 0.5f) / 2);
    EXPECT_FLOAT_EQ(clerp(1.0f, 2.0f, 0, 0.9f), 1.0f);  // held
}

// ---- damaged and truncated files ---------------------------------------------------------

class SpriterLoading : public ::testing::Test {
protected:
    MemoryAtlas atlas{"img", {{10, 20}}};
    std::string path = std::filesystem::temp_directory_path() / "zinder-spriter-test.anim";

    void TearDown() override { std::remove(path.c_str()); }
    // The loader's refusal of these bytes; "" when it loads.
    std::string refusal(const std::vector<unsigned char>& bytes) {
        write_bytes(path, bytes);
        char error[512] = "";
        Entity* e = spriter_try_load(path.c_str(), &atlas.atlas, error, sizeof error);
        if (e) {
            spriter_free(e);
            return "";
        }
        return error;
    }
};

TEST_F(SpriterLoading, DamagedFilesAreRefusedNamingTheFileAndTheFault) {
    struct Case {
        const char* damage;
        void (*mend)(AnimDef&);
        const char* error;
    } cases[] = {
        {"timeline index", [](AnimDef& a) { a.mainline[0].objects[0].timeline = 7; },
         "names timeline 7 of 3"},
        {"key index", [](AnimDef& a) { a.mainline[1].objects[1].key = 5; }, "names key 5 of timeline 2"},
        {"parent index", [](AnimDef& a) { a.mainline[0].objects[0].parent = 3; }, "has parent bone 3 of 1"},
        {"parent loop", [](AnimDef& a) { a.mainline[1].bones[0].parent = 0; }, "loop"},
        {"short timeline", [](AnimDef& a) { a.timelines[2].pop_back(); },
         "timeline 2 has 1 keys for 2 mainline keys"},
        {"missing image", [](AnimDef& a) { a.timelines[1][1].image = "nope"; },
         "couldn't find nope in atlas"},
        {"keys out of order", [](AnimDef& a) { a.mainline[1].time = 0, a.mainline[0].time = 500; },
         "mainline key 1 comes before"},
    };
    for (const auto& c : cases) {
        std::vector<AnimDef> file = walker_file();
        c.mend(file[0]);
        std::string error = refusal(encode_animations(file));
        EXPECT_NE(error.find(path), std::string::npos) << c.damage << ": " << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.damage << ": " << error;
    }
    // A count larger than the rest of the file could hold.
    EXPECT_NE(refusal({0xff, 0xff, 0, 0}).find("animation count (65535) overruns the file"),
              std::string::npos);
    char error[256] = "";
    EXPECT_EQ(spriter_try_load("no/such.anim", &atlas.atlas, error, sizeof error), nullptr);
    EXPECT_STREQ(error, "failed to load no/such.anim");
}

TEST_F(SpriterLoading, EveryTruncationIsRefused) {
    const std::vector<unsigned char> whole = encode_animations(walker_file());
    ASSERT_EQ(refusal(whole), "");
    for (size_t n = 0; n < whole.size(); ++n) {
        std::string error = refusal(std::vector<unsigned char>(whole.begin(), whole.begin() + long(n)));
        ASSERT_FALSE(error.empty()) << "loaded the first " << n << " of " << whole.size() << " bytes";
        EXPECT_TRUE(error.find("ends early") != std::string::npos ||
                    error.find("overruns") != std::string::npos)
            << n << ": " << error;
    }
}

// Fixed-seed damage of a whole file (rounds and seed: tests/support/fuzz.h):
// each loads or is refused naming the file; none crashes or hangs.
TEST_F(SpriterLoading, FuzzedFilesLoadOrAreRefusedNamingTheFile) {
    const std::vector<unsigned char> whole = encode_animations(walker_file());
    std::mt19937 rng(fuzz::seed());
    fuzz::Watchdog watchdog(std::chrono::seconds(20));
    long loaded = 0, refused = 0;
    fuzz::damage(whole, fuzz::rounds(400), rng, [&](const fuzz::Bytes& b, const std::string& how) {
        watchdog.now("animation file, " + how);
        write_bytes(path, b);
        char error[512] = "";
        Entity* e = spriter_try_load(path.c_str(), &atlas.atlas, error, sizeof error);
        if (e) {
            for (int k = 0; k < e->animation_count; ++k) ASSERT_EQ(spriter_try_find(e, e->animations[k].name) != nullptr, true) << how;
            spriter_free(e);
            ++loaded;
        } else {
            ASSERT_NE(std::string(error).find(path), std::string::npos) << how << ": " << error;
            ++refused;
        }
    });
    printf("damaged animation files: %ld loaded, %ld refused\n", loaded, refused);
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

// ---- CSpriterSprite through a game ---------------------------------------------------------

class SpriterSpriteTest : public GLGameTest {
protected:
    void SetUp() override {
        GLGameTest::SetUp();
        if (HasFatalFailure()) return;
        spriter_install_loader();
        ASSERT_TRUE(write_test_atlas((dir / "resources" / "parts").string(), 32, 32,
                                     {{"img1", 0, 0, 10, 20, 255, 0, 0}}));
        write_bytes((dir / "resources" / "walker.anim").string(), encode_animations(walker_file()));
        start(
            "function game_init()\n"
            "  walk = game:animation('resources/walker.anim', 'resources/parts', 'walk')\n"
            "  local go = world:create_go()\n"
            "  go:gravity_scale(0)\n"
            "  go:pos({480, 290})\n"
            "  sprite = go:add_component('CSpriterSprite', {animation = walk, offset = {20, 10}})\n"
            "end\n");
    }
    void TearDown() override {
        GLGameTest::TearDown();
        seam_install<GameLoaders>(nullptr);
    }
    // The first sprite the component puts on the stage camera's layer 3.
    BaseSprite_* posed() {
        Camera* camera = stage_camera();
        camera->sprites[3] = nullptr;
        global_object<CSpriterSprite>("sprite")->render(camera);
        camera->accepting = false;
        return camera->sprites[3];
    }
};

TEST_F(SpriterSpriteTest, PlaysTheAnimationOnItsClock) {
    ok("assert(walk.length == 1 and walk.looping == true)\n"
       "local a = sprite:animation()\n"
       "assert(a.animation == walk.animation and a.length == 1)\n");
    r->begin_frame();
    auto* c = global_object<CSpriterSprite>("sprite");
    c->current_time = 0.25f;
    BaseSprite_* s = posed();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x, 607);
    EXPECT_EQ(s->y, 307);
    // 70 s hands on 70000 mod 65536 = 4464 ms, 464 into the loop: the
    // same pose as 0.464 s.
    c->current_time = 70.0f;
    s = posed();
    int x70 = s->x, y70 = s->y;
    c->current_time = 0.464f;
    s = posed();
    EXPECT_EQ(x70, s->x);
    EXPECT_EQ(y70, s->y);
    r->end_frame();
}

TEST_F(SpriterSpriteTest, TheClockRunsAtTimeScaleAndWithoutAnAnimation) {
    ok("sprite:time_scale(2)");
    frame(100);
    ok("assert(math.abs(sprite:current_time() - 0.2) < 1e-4, sprite:current_time())\n"
       "sprite:time_scale(0)\n");
    frame(100);
    ok("assert(math.abs(sprite:current_time() - 0.2) < 1e-4)\n"
       "sprite:animation({})\n"
       "assert(sprite:animation() == nil)\n"
       "sprite:time_scale(1)\n");
    frame(100);
    ok("assert(math.abs(sprite:current_time() - 0.3) < 1e-4)");
    r->begin_frame();
    EXPECT_EQ(posed(), nullptr);
    r->end_frame();
}

TEST_F(SpriterSpriteTest, DrawsItsImages) {
    ok("sprite:current_time(0)");
    frame();
    // The arm hangs from its top-left corner at (610, 300), 10 x 10, turned
    // 0.3 rad: its local point (5, -5) lands at (616.2, 296.7).
    EXPECT_PIXEL(616, 296, (Rgb{255, 0, 0}));
    EXPECT_PIXEL(614, 303, kBackground);
    // The free image: pivot at its bottom-left, (450, 320), 10 x 20.
    EXPECT_PIXEL(455, 330, (Rgb{255, 0, 0}));
}

TEST_F(SpriterSpriteTest, BadRequestsAreScriptErrors) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"sprite:animation(5)",
         "bad value for property 'animation' of CSpriterSprite (animation expected, got number)"},
        {"sprite:animation({animation = sprite})", "not an animation this game loaded"},
        {"game:animation('resources/walker.anim', 'resources/parts', 'run')",
         "couldn't find animation run in Entity"},
        {"game:animation('resources/none.anim', 'resources/parts', 'walk')",
         "failed to load resources/none.anim"},
    };
    for (const auto& c : cases) {
        std::string error = run(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    }
    ok("assert(sprite:animation().animation == walk.animation)");
}

}  // namespace

// ---- the importer ---------------------------------------------------------------------------

namespace {

TEST_F(SpriterPosing, AnSCMLFileConvertsLoadsAndPoses) {
    Entity* imported = import_scml("walker.scml", "imported.anim");
    ASSERT_NE(imported, nullptr);
    struct Case {
        int time;
        int x, y;
        float angle;
    } cases[] = {
        {0, 610, 300, 0.3f},
        {250, 607, 307, kPi / 4 + 0.3f},
        {750, 592, 292, 5 * kPi / 4 + 1.0f},
    };
    for (const auto& c : cases) {
        r->begin_frame();
        Vector_ pos{500, 300};
        BaseSprite_* s =
            spriter_append(nullptr, spriter_find(imported, "walk"), &pos, 1, 1, uint16_t(c.time));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->count, 1);
        EXPECT_EQ(s->x, c.x) << c.time;
        EXPECT_EQ(s->y, c.y) << c.time;
        EXPECT_NEAR(s->angle, c.angle, 1e-3) << c.time;
        EXPECT_EQ(s->h, 10);
        EXPECT_FLOAT_EQ(s->origin_y, 1.0f);
        r->end_frame();
    }
    spriter_free(imported);
}

// rider.scml: a horse's body at its position and a rider sub-entity, a bone
// 100 px right turning a quarter over 800 ms, whose own animation (played
// from t 0 to 1, rider time = horse time / 2) slides an arm from x 10 to 30
// by rider time 200 and then holds it. The arm stops at horse time 400,
// between the horse's keys: the baked file needs a key there.
TEST_F(SpriterPosing, ASubEntitysAnimationIsBakedIntoItsParent) {
    Entity* imported = import_scml("rider.scml", "rider.anim");
    ASSERT_NE(imported, nullptr);
    struct Case {
        int time;
        double x, y;  // the arm, from the rider's bone at (600, 300)
        float angle;
    } cases[] = {
        {0, 610, 300, 0},
        {200, 600 + 20 * cos(kPi / 8), 300 + 20 * sin(kPi / 8), kPi / 8},  // halfway along the slide
        {400, 600 + 30 * cos(kPi / 4), 300 + 30 * sin(kPi / 4), kPi / 4},  // the slide's end
        {600, 600 + 30 * cos(3 * kPi / 8), 300 + 30 * sin(3 * kPi / 8), 3 * kPi / 8},
        {800, 600, 330, kPi / 2},
    };
    for (const auto& c : cases) {
        r->begin_frame();
        Vector_ pos{500, 300};
        BaseSprite_* body =
            spriter_append(nullptr, spriter_find(imported, "ride"), &pos, 1, 1, uint16_t(c.time));
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(body->count, 2) << c.time;
        EXPECT_EQ(body->x, 500);
        const BaseSprite_* arm = body->next;
        EXPECT_NEAR(arm->x, c.x, 1.0) << c.time;
        EXPECT_NEAR(arm->y, c.y, 1.0) << c.time;
        EXPECT_NEAR(arm->angle, c.angle, 1e-3) << c.time;
        r->end_frame();
    }
    spriter_free(imported);

    // The rider's point, named after the sub-entity, at each baked key; the
    // hat's, a sub-entity of the rider, through both.
    std::ifstream in(dir / "rider.lua");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[\"rider.hand\"] = {\n"
                              "        {time = 0, x = 120, y = 5, angle = 0},\n"
                              "        {time = 400, x = 110.607, y = 17.678, angle = 0.7854},\n"
                              "        {time = 800, x = 95, y = 20, angle = 1.5708},\n"),
              std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("[\"rider.hat.feather\"] = {\n"
                              "        {time = 0, x = 100, y = 50, angle = 0},\n"
                              "        {time = 400, x = 57.574, y = 42.426, angle = 0.7854},\n"
                              "        {time = 800, x = 50, y = 0, angle = 1.5708},\n"),
              std::string::npos)
        << text.str();
}

}  // namespace
