// The three particle renderers drawing a few particles through a running
// world's camera, read back pixel by pixel.
//
// Every system here puts its particles at exact places: a box initializer
// whose box is empty starts each particle at its game object, and velocity
// 0 keeps it there. Pixel checks allow 2 levels per channel (Mesa's
// rasteriser and texture filter round 8-bit colours); points are taken a few
// pixels inside or outside an edge, never on it.
#include "particle_fixture.h"

namespace {

const Rgb kRed = {255, 0, 0};
const Rgb kWhite = {255, 255, 255};
const Rgb kBlue = {0, 0, 255};

class ParticleDrawing : public ParticleGameTest {
protected:
    // A game with one system per centre, each of `n` particles drawn by the
    // renderer given as a Lua table expression (with `dot` the atlas entry).
    void scene(const std::string& renderer, const std::string& extra_components,
               std::initializer_list<std::pair<int, int>> centres, const std::string& activator = "nil") {
        std::string code = "function game_init()\n  local dot = game:atlas_entry('resources/dot', 'dot')\n";
        for (auto [x, y] : centres) {
            code += "  do\n    local go = world:create_go()\n    go:gravity_scale(0)\n";
            code += "    go:pos({" + std::to_string(x) + ", " + std::to_string(y) + "})\n";
            code += "    go:add_component('CParticleSystem', {def = {n = 3, renderer = " + renderer +
                    ", activator = " + activator + ", components = {{name = 'PSBoxInitializer'}" +
                    extra_components + "}}})\n";
            code += "  end\n";
        }
        code += "end\n";
        start(code);
    }
};

TEST_F(ParticleDrawing, PointSpritesAreEntryWidthTimesScaleAcross) {
    write_png("dot", 8, 8, kRed);
    scene("{name = 'P_ESSystemRenderer', params = {entry = dot, scale = 2}}", "", {{200, 300}, {600, 400}});
    frame();
    frame();
    for (auto [x, y] : {std::pair{200, 300}, std::pair{600, 400}}) {
        // 16 pixels across, centred on the particle.
        EXPECT_PIXEL(x, y, kRed);
        EXPECT_PIXEL(x - 6, y - 6, kRed);
        EXPECT_PIXEL(x + 6, y + 6, kRed);
        EXPECT_PIXEL(x + 10, y, kBackground);
        EXPECT_PIXEL(x, y - 10, kBackground);
    }
}

TEST_F(ParticleDrawing, QuadsAreEntryWidthTimesScaleAcross) {
    write_png("dot", 8, 8, kRed);
    scene("{name = 'P_ES2SystemRenderer', params = {entry = dot, scale = 2}}", "", {{300, 200}});
    frame();
    frame();
    EXPECT_PIXEL(300, 200, kRed);
    EXPECT_PIXEL(293, 193, kRed);
    EXPECT_PIXEL(306, 206, kRed);
    EXPECT_PIXEL(310, 200, kBackground);
    EXPECT_PIXEL(300, 190, kBackground);
}

TEST_F(ParticleDrawing, ColouredQuadsTakeEachParticlesScaleAndColour) {
    write_png("dot", 8, 8, kWhite);
    scene("{name = 'PSC_E2SystemRenderer', params = {entry = dot}}",
          ", {name = 'PSConstColorInitializer', params = {color = {0, 0, 1, 1}}},"
          " {name = 'PSRandScaleInitializer', params = {min_scale = 3, max_scale = 3}}",
          {{400, 300}});
    frame();
    frame();
    // 24 pixels across: white texels times blue.
    EXPECT_PIXEL(400, 300, kBlue);
    EXPECT_PIXEL(390, 290, kBlue);
    EXPECT_PIXEL(410, 310, kBlue);
    EXPECT_PIXEL(415, 300, kBackground);
}

TEST_F(ParticleDrawing, NothingIsDrawnWithoutLiveParticlesAnEntryOrADefinition) {
    write_png("dot", 8, 8, kRed);
    // A rate activator at rate 0 brings nothing to life.
    scene("{name = 'P_ESSystemRenderer', params = {entry = dot, scale = 2}}", "", {{100, 100}},
          "{name = 'PSConstantRateActivator'}");
    ok("local go = world:create_go() go:pos({300, 100})\n"
       "go:add_component('CParticleSystem', {def = {n = 3, renderer = {name = 'PSC_E2SystemRenderer'},\n"
       "  components = {{name = 'PSBoxInitializer'}, {name = 'PSConstColorInitializer'},\n"
       "                {name = 'PSRandScaleInitializer', params = {min_scale = 3, max_scale = 3}}}}})\n"
       "local other = world:create_go() other:pos({500, 100})\n"
       "other:add_component('CParticleSystem', {def = {n = 3, renderer = {name = 'P_ES2SystemRenderer'},\n"
       "  components = {{name = 'PSBoxInitializer'}}}})\n"
       "world:create_go():add_component('CParticleSystem')\n");
    frame();
    frame();
    for (int x : {100, 300, 500}) EXPECT_PIXEL(x, 100, kBackground);
}

TEST_F(ParticleDrawing, LiveParticlesAreDrawnInSlotOrder) {
    // Two systems' worth of the same spot would not tell; one system with
    // colours by slot does: the highest slot is drawn last, on top.
    write_png("dot", 8, 8, kWhite);
    start(
        "function game_init()\n"
        "  local dot = game:atlas_entry('resources/dot', 'dot')\n"
        "  local go = world:create_go() go:gravity_scale(0) go:pos({640, 360})\n"
        "  ps = go:add_component('CParticleSystem', {def = {n = 4,\n"
        "    renderer = {name = 'PSC_E2SystemRenderer', params = {entry = dot}},\n"
        "    components = {{name = 'PSBoxInitializer'},\n"
        "      {name = 'PSRandColorInitializer', params = {min_color = {0, 0, 0, 1}, max_color = {1, 1, 1, 1}}},\n"
        "      {name = 'PSRandScaleInitializer', params = {min_scale = 2, max_scale = 2}}}}})\n"
        "end\n");
    frame();
    auto* ps = global_object<CParticleSystem>("ps");
    const Color last = ps->def->system_featurec(PF_COLOR)[3];
    r->begin_frame();
    Camera* cam = stage_camera();
    ps->render(cam);
    cam->enqueue();
    r->end_frame();
    const Rgb want = {int(last.r * 255 + 0.5f), int(last.g * 255 + 0.5f), int(last.b * 255 + 0.5f)};
    EXPECT_PIXEL(640, 360, want);
}

}  // namespace
