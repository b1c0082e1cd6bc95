// The Spriter importer on what Spriter projects hold: file names that
// start with "/" or climb with ".." (read inside the project's folder),
// character maps swapping pictures of the same name in two folders,
// Spriter's own texture atlases (turned and trimmed pictures), points and
// boxes as named positions; and its refusals (sub-entities are baked
// in: tests/effects/test_spriter.cpp). The imported files load and
// draw in a game.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/seam.h"
#include "effects/spriter.h"
#include "support/gl_game_test.h"
#include "world/game_loaders.h"

namespace {

const Rgb kRedRgb = {255, 0, 0};
const Rgb kGreenRgb = {0, 255, 0};
const Rgb kBlueRgb = {0, 0, 255};
const Rgb kWhiteRgb = {255, 255, 255};

class SpriterImport : public GLGameTest {
protected:
    void SetUp() override {
        GLGameTest::SetUp();
        if (HasFatalFailure()) return;
        spriter_install_loader();
    }
    void TearDown() override {
        GLGameTest::TearDown();
        seam_install<GameLoaders>(nullptr);
    }
    // Runs the importer in the scratch folder; its exit status and output.
    int import(const std::string& arguments, std::string* output) {
        const char* exe = getenv("ZINDER_EXE");
        if (!exe || !*exe) {
            ADD_FAILURE() << "ZINDER_EXE names the engine executable; the packer sits beside it";
            return -1;
        }
        const std::string packer = (std::filesystem::path(exe).parent_path() / "atlas_packer").string();
        const std::string command = "python3 '" + (source_dir / "tools" / "scml_import.py").string() +
                                    "' --packer '" + packer + "' " + arguments + " > import.log 2>&1";
        const int status = system(command.c_str());
        std::ifstream in(dir / "import.log");
        std::stringstream text;
        text << in.rdbuf();
        *output = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// skin.scml names an arm "/body/arm.png" and a head "../../../packed/head.png"
// (both read inside its folder), has a second arm.png in another folder
// that its "blue" character map swaps in, keeps the head in Spriter's own
// texture atlas (turned and trimmed there), and has a point and a box on a
// bone that turns a quarter between 0 and 500 ms.
TEST_F(SpriterImport, NamesStayInsideSkinsSwapAtlasesAreCutAndPointsAreNamed) {
    const std::string scml = (source_dir / "tests" / "fixtures" / "spriter" / "skin.scml").string();
    std::string output;
    ASSERT_EQ(import("--pack resources/skin --character-map blue '" + scml + "' resources/skin.anim", &output), 0)
        << output;
    start(
        "function game_init()\n"
        "  local idle = game:animation('resources/skin.anim', 'resources/skin', 'idle')\n"
        "  local figure = world:create_go()\n"
        "  figure:gravity_scale(0)\n"
        "  figure:pos({200, 200})\n"
        "  figure:add_component('CSpriterSprite', {animation = idle})\n"
        "  local head = world:create_go()\n"
        "  head:gravity_scale(0)\n"
        "  head:pos({400, 400})\n"
        "  head:add_component('CStaticSprite', {entry = game:atlas_entry('resources/skin', 'head')})\n"
        "end\n");
    // The same file name in two folders: two entries named by folder.
    ok("local a, b = game:atlas_entry('resources/skin', 'body_arm'), game:atlas_entry('resources/skin', 'blue_arm')\n"
       "assert(a.w == 4 and b.h == 6)\n"
       "local head = game:atlas_entry('resources/skin', 'head')\n"
       "assert(head.w == 8 and head.h == 6, head.w .. ' x ' .. head.h)\n"
       "local idle = require('skin').idle\n"
       "local hand, hit = idle.points.hand, idle.boxes.hit\n"
       "assert(#hand == 2 and hand[1].x == 120 and hand[1].y == 0)\n"
       "assert(hand[2].time == 500 and hand[2].x == 100 and hand[2].y == 20)\n"
       "assert(math.abs(hand[2].angle - math.pi / 2) < 1e-4)\n"
       "assert(hit.w == 8 and hit.h == 4 and hit.keys[1].x == 105)\n");
    frame();
    EXPECT_PIXEL(202, 197, kBlueRgb) << "the character map's arm";
    // The head turned back and its trimmed border restored: 8 x 6 centred
    // on (400, 400), a red left column and white over green inside a
    // one-pixel transparent frame.
    EXPECT_PIXEL(399, 401, kWhiteRgb);
    EXPECT_PIXEL(399, 398, kGreenRgb);
    EXPECT_PIXEL(397, 400, kRedRgb);
    EXPECT_PIXEL(403, 400, kBackground);
    EXPECT_PIXEL(399, 402, kBackground);
}

TEST_F(SpriterImport, WhatItCannotImportIsRefusedByName) {
    const std::string head =
        "<spriter_data><folder id='0'><file id='0' name='/a.png' width='1' height='1'/></folder>"
        "<entity id='0' name='e'>";
    struct {
        std::string scml, arguments;
        const char* reason;
    } cases[] = {
        {head + "<animation id='0' name='run' length='100'><mainline><key id='0'/></mainline>"
                "<timeline id='0' name='rider' object_type='entity'><key id='0'><object entity='1'/></key>"
                "</timeline></animation></entity></spriter_data>",
         "", "sub-entity rider plays entity 1, which is not in the file"},
        {head + "<animation id='0' name='run' length='100'><mainline><key id='0'/></mainline>"
                "<timeline id='0' name='rider' object_type='entity'><key id='0'><object entity='0'/></key>"
                "</timeline></animation></entity></spriter_data>",
         "", "animation run of entity e plays itself through its sub-entities"},
        {head + "</entity></spriter_data>", "--character-map red", "entity e has no character map red"},
        // "/a.png" is read inside the file's folder, where there is none.
        {head + "</entity></spriter_data>", "--pack resources/x", "/a.png"},
    };
    for (const auto& c : cases) {
        std::ofstream(dir / "bad.scml") << c.scml;
        std::string output;
        EXPECT_EQ(import(c.arguments + " bad.scml out.anim", &output), 1) << c.scml;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
        if (output.find("a.png") != std::string::npos) {
            EXPECT_NE(output.find(dir.filename().string() + "/a.png"), std::string::npos)
                << "read from the disk's root: " << output;
        }
    }
}

}  // namespace
