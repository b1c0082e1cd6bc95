// The games under examples/, run the way a game maker's CI would run them:
// `zinder --frames 60`. The folders are found when the test runs, so an
// example added later is covered without touching this file; a folder
// without resources/init.lua is not a game and is skipped. Each run must
// end with status 0 and print nothing on standard error but the engine's
// "INFO: " lines. An example's README.md may ask for more, one line each:
//
//   - prints: `TEXT`                  standard output has the line TEXT
//   - pixel: (X, Y) ... `#RRGGBB`     while it runs, the window shows that
//                                     colour at X, Y (pixels from the
//                                     bottom left, as the game counts)
//
// Each example is also run while every key a script can bind is pressed
// and the mouse buttons clicked, so that its key and pointer functions run.
//
// The guide's code must not drift from the examples it quotes: every Lua
// block in docs/guide.md is found word for word in some example's scripts.
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/fixture_run.h"
// Xlib last: its macros (None, Status, Bool) would clash with C++ headers.
#include "tools/window_grab.h"
#include "support/x_display.h"

namespace {

struct PixelCheck {
    int x, y;
    int rgb[3];
};

struct Example {
    std::string name;
    fs::path folder;
    std::vector<std::string> prints;  // lines its standard output must hold
    std::vector<PixelCheck> pixels;
};

// The example folders, in name order, with the checks their READMEs ask for.
std::vector<Example> examples() {
    std::vector<Example> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(source_root() / "examples", ec)) {
        if (!fs::is_regular_file(entry.path() / "resources" / "init.lua")) continue;
        Example e{entry.path().filename().string(), entry.path(), {}, {}};
        const std::string readme = slurp(entry.path() / "README.md");
        static const std::regex prints("- prints: `([^`\n]+)`");
        static const std::regex pixel("- pixel: \\((\\d+), (\\d+)\\)[^`\n]*`#([0-9a-fA-F]{6})`");
        for (std::sregex_iterator m(readme.begin(), readme.end(), prints), end; m != end; ++m)
            e.prints.push_back((*m)[1]);
        for (std::sregex_iterator m(readme.begin(), readme.end(), pixel), end; m != end; ++m) {
            const long colour = std::stol((*m)[3], nullptr, 16);
            e.pixels.push_back({std::stoi((*m)[1]),
                                std::stoi((*m)[2]),
                                {int(colour >> 16 & 255), int(colour >> 8 & 255), int(colour & 255)}});
        }
        found.push_back(e);
    }
    std::sort(found.begin(), found.end(), [](const Example& a, const Example& b) { return a.name < b.name; });
    return found;
}

bool has_line(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    std::string l;
    while (std::getline(lines, l))
        if (l == line) return true;
    return false;
}

// Close enough for a blended edge or a driver's rounding.
bool near(const int a[3], const int b[3]) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 6) return false;
    return true;
}

TEST(Examples, EachRunsSixtyFramesCleanlyAndPrintsWhatItsReadmeSays) {
    REQUIRE_DISPLAY();
    const std::vector<Example> all = examples();
    ASSERT_FALSE(all.empty()) << "no examples under " << (source_root() / "examples");
    for (const Example& e : all) {
        SCOPED_TRACE(e.name);
        FixtureRun run(GameResources{e.folder / "resources"});
        run.options = {"--frames", "60"};
        run_to_end(run, fs::temp_directory_path());
        EXPECT_EQ(run.exit_code(), 0) << run.err();
        EXPECT_EQ(complaints(run.err()), "");
        for (const std::string& line : e.prints)
            EXPECT_TRUE(has_line(run.out(), line)) << line << "\n" << run.out();
    }
}

// Runs each example that names pixels until its window shows all of them
// (or half a minute passes), then closes it as a player would.
TEST(Examples, ShowThePixelsTheirReadmesName) {
    REQUIRE_DISPLAY();
    for (const Example& e : examples()) {
        if (e.pixels.empty()) continue;
        SCOPED_TRACE(e.name);
        Display* d = open_test_display();
        ASSERT_NE(d, nullptr);
        XSetErrorHandler(&ignore_x_errors);
        FixtureRun run(GameResources{e.folder / "resources"});
        run.launch(fs::temp_directory_path());
        Window w = 0;
        WindowPicture picture;
        std::vector<bool> seen(e.pixels.size(), false);
        const auto deadline = RunClock::now() + std::chrono::seconds(30);
        while (RunClock::now() < deadline && !run.poll() &&
               std::count(seen.begin(), seen.end(), true) < long(seen.size())) {
            if (!w) w = find_window_of(d, run.pid);
            if (w && grab_window(d, w, &picture))
                for (size_t i = 0; i < e.pixels.size(); ++i) {
                    int got[3];
                    picture.at(e.pixels[i].x, e.pixels[i].y, got);
                    if (near(got, e.pixels[i].rgb)) seen[i] = true;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        XCloseDisplay(d);
        ASSERT_FALSE(run.exited) << "ended early:\n" << run.err();
        for (size_t i = 0; i < e.pixels.size(); ++i) {
            const PixelCheck& p = e.pixels[i];
            int got[3];
            picture.at(p.x, p.y, got);
            EXPECT_TRUE(seen[i]) << "pixel (" << p.x << ", " << p.y << ") wanted " << p.rgb[0] << ","
                                 << p.rgb[1] << "," << p.rgb[2] << ", last seen " << got[0] << "," << got[1]
                                 << "," << got[2];
        }
        kill(run.pid, SIGTERM);
        ASSERT_TRUE(run.wait_exit(std::chrono::seconds(30)));
        EXPECT_EQ(run.exit_code(), 0) << run.err();
        EXPECT_EQ(complaints(run.err()), "");
    }
}


// A move of the pointer to window (x, y), counted from the top left as X
// counts, then a press and a release of `button` there.
void send_click(Display* d, Window w, unsigned button, int x, int y) {
    send_motion(d, w, x, y);
    send_button(d, w, ButtonPress, button, x, y);
    send_button(d, w, ButtonRelease, button, x, y);
}

// Every key a script can bind is pressed and released in turn, each with a
// click of one of the mouse buttons somewhere else on the window, so every
// example's key and pointer functions run; none may fail. Q comes last: an
// example may quit on it (with status 0).
TEST(Examples, SurviveEveryKeyAndClick) {
    REQUIRE_DISPLAY();
    std::vector<KeySym> keys = {XK_Left, XK_Right, XK_Up, XK_Down, XK_space, XK_Return, XK_Tab, XK_BackSpace};
    for (KeySym k = XK_0; k <= XK_9; ++k) keys.push_back(k);
    for (KeySym k = XK_a; k <= XK_z; ++k)
        if (k != XK_q) keys.push_back(k);
    keys.push_back(XK_q);
    for (const Example& e : examples()) {
        SCOPED_TRACE(e.name);
        Display* d = open_test_display();
        ASSERT_NE(d, nullptr);
        XSetErrorHandler(&ignore_x_errors);
        FixtureRun run(GameResources{e.folder / "resources"});
        run.launch(fs::temp_directory_path());
        Window w = 0;
        const auto deadline = RunClock::now() + std::chrono::seconds(60);
        while (!w && !run.poll() && RunClock::now() < deadline) {
            w = find_window_of(d, run.pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(w, 0u) << "no window appeared:\n" << run.err();
        ASSERT_TRUE(wait_until_viewable(d, w, run)) << "the window was never shown:\n" << run.err();
        for (size_t i = 0; i < keys.size() && !run.poll(); ++i) {
            send_key(d, w, KeyPress, keys[i]);
            send_click(d, w, unsigned(1 + i % 3), int(100 + i * 97 % 1080), int(80 + i * 53 % 560));
            XFlush(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            send_key(d, w, KeyRelease, keys[i]);
            XFlush(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        // Once the server has answered a round trip, every event sent
        // before it is on its way to the engine, ahead of the quit that
        // SIGTERM becomes: the engine's pump sees them all first. The half
        // second only gives the game frames to act on them; nothing waits
        // on it.
        XSync(d, False);
        XCloseDisplay(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!run.poll()) kill(run.pid, SIGTERM);
        ASSERT_TRUE(run.wait_exit(std::chrono::seconds(30)));
        EXPECT_EQ(run.exit_code(), 0) << run.err();
        EXPECT_EQ(complaints(run.err()), "");
    }
}

// The gallery names every example.
TEST(Examples, AreAllListedInTheGallery) {
    const std::string gallery = slurp(source_root() / "examples" / "README.md");
    for (const Example& e : examples())
        EXPECT_NE(gallery.find("(" + e.name + "/"), std::string::npos)
            << e.name << " is missing from examples/README.md";
}

// Every ```lua block of the guide appears, exactly, in an example's scripts.
TEST(Examples, GuideQuotesTheExamplesWordForWord) {
    std::vector<std::string> scripts;
    for (const Example& e : examples())
        for (const auto& f : fs::recursive_directory_iterator(e.folder / "resources"))
            if (f.path().extension() == ".lua") scripts.push_back(slurp(f.path()));
    const std::string guide = slurp(source_root() / "docs" / "guide.md");
    static const std::regex block("```lua\n([^`]*?)```");
    int blocks = 0;
    for (std::sregex_iterator m(guide.begin(), guide.end(), block), end; m != end; ++m) {
        ++blocks;
        const std::string code = (*m)[1];
        const bool quoted = std::any_of(scripts.begin(), scripts.end(), [&](const std::string& s) {
            return s.find(code) != std::string::npos;
        });
        EXPECT_TRUE(quoted) << "the guide's block\n" << code << "is in no example's scripts";
    }
    EXPECT_GT(blocks, 0) << "docs/guide.md has no Lua code";
}

}  // namespace
