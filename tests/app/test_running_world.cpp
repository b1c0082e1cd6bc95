// The whole engine drawing a CStaticSprite: the real executable runs the
// fixture tests/fixtures/sprite_world, and the test reads the engine's
// window back from the X server once the fixture says it has drawn a few
// frames. What the window shows is what a player sees.
#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "support/fixture_run.h"
// Xlib last: its macros (None, Status, Bool) would clash with C++ headers.
#include "tools/window_grab.h"
#include "support/x_display.h"

namespace {

std::string rgb(const WindowPicture& p, int x, int y) {
    int c[3];
    p.at(x, y, c);
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

TEST(RunningWorld, DrawsAStaticSpriteTurnedAboutItsCentre) {
    REQUIRE_DISPLAY();
    FixtureRun run("sprite_world");
    // The picture: 32 x 16, red on the left half, blue on the right.
    std::vector<unsigned char> pixels(32 * 16 * 3, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) pixels[size_t((y * 32 + x) * 3 + (x < 16 ? 0 : 2))] = 255;
    ASSERT_NE(stbi_write_png((run.dir / "halves.png").c_str(), 32, 16, 3, pixels.data(), 32 * 3), 0);

    Display* d = open_test_display();
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(&ignore_x_errors);
    run.launch();
    Window w = wait_for_ready_window(d, run);
    ASSERT_FALSE(run.exited) << run.out() << run.err();
    ASSERT_NE(w, 0u) << "no window appeared";
    WindowPicture picture;
    ASSERT_TRUE(grab_window(d, w, &picture));
    XCloseDisplay(d);
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);

    // Turned a quarter turn counter-clockwise about its centre (300, 200):
    // 16 wide and 32 high, its left (red) half now underneath.
    EXPECT_EQ(rgb(picture, 300, 190), "255,0,0");
    EXPECT_EQ(rgb(picture, 300, 210), "0,0,255");
    EXPECT_EQ(rgb(picture, 305, 186), "255,0,0");
    EXPECT_EQ(rgb(picture, 312, 200), "240,240,225") << "unturned it would reach x = 316";
    EXPECT_EQ(rgb(picture, 300, 220), "240,240,225");
    // The test rectangle: 20 x 20 of magenta around (500, 200).
    EXPECT_EQ(rgb(picture, 500, 200), "255,0,255");
    EXPECT_EQ(rgb(picture, 508, 192), "255,0,255");
    EXPECT_EQ(rgb(picture, 513, 200), "240,240,225");
}

}  // namespace
