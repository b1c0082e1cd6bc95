// The atlas packer tool, end to end: pack a folder of small generated
// images, load the result with spriteatlas_load, and check every entry's
// size, name and texture window against the packed picture, pixel for pixel;
// then draw one entry. Also the packer's refusals.
//
// The packer is found beside the engine executable (ZINDER_EXE, set by the
// test run), where the build puts both.
#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/sprite_renderers.h"
#include "render/spriteatlas.h"
#include "render/texture.h"
#include "sprite_test_support.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

struct Source {
    std::string name;
    int w, h;
};

// Every pixel of every source differs from every other: the image's index
// in red, the column in green, the row in blue, and a varying alpha.
std::array<int, 4> source_pixel(int index, int x, int y) {
    return {60 + 40 * index, 10 + 20 * x, 5 + 30 * y, 255 - 40 * ((x + y) % 3)};
}

void write_source(const std::string& dir, int index, const Source& s) {
    std::vector<unsigned char> pixels(size_t(s.w * s.h * 4));
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            std::array<int, 4> p = source_pixel(index, x, y);
            for (int k = 0; k < 4; ++k) pixels[size_t((y * s.w + x) * 4 + k)] = (unsigned char)p[k];
        }
    std::string path = dir + "/" + s.name + ".png";
    ASSERT_NE(stbi_write_png(path.c_str(), s.w, s.h, 4, pixels.data(), s.w * 4), 0) << path;
}

// Runs the packer; its exit status, with its output in *output.
int run_packer(const std::string& args, std::string* output) {
    const char* exe = getenv("ZINDER_EXE");
    if (!exe || !*exe) {
        ADD_FAILURE() << "ZINDER_EXE names the engine executable; the packer sits beside it";
        return -1;
    }
    std::string packer = (fs::path(exe).parent_path() / "atlas_packer").string();
    std::string log = ::testing::TempDir() + "atlas_packer.log";
    std::string command = "'" + packer + "' " + args + " > '" + log + "' 2>&1";
    int status = system(command.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    *output = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The entry's window in atlas pixels; the coordinates must land on whole
// pixels, since the packer uses power-of-two sides.
struct Window {
    int left, top, right, bottom;  // rows counted from the top of the picture
};

Window window_of(const SpriteAtlasEntry_* e, int side_w, int side_h) {
    Window w = {int(e->u0 * side_w), int(e->v1 * side_h), int(e->u1 * side_w), int(e->v0 * side_h)};
    EXPECT_EQ(float(w.left), e->u0 * side_w);
    EXPECT_EQ(float(w.top), e->v1 * side_h);
    EXPECT_EQ(float(w.right), e->u1 * side_w);
    EXPECT_EQ(float(w.bottom), e->v0 * side_h);
    return w;
}

}  // namespace

struct PackCase {
    const char* args;  // options before the folder
    int padding;
};

TEST_F(SpriteTest, PackedAtlasLoadsWithEveryEntryIntact) {
    const Source sources[] = {{"gamma", 8, 1}, {"alpha", 5, 3}, {"beta", 2, 7}};
    const char* sorted[] = {"alpha", "beta", "gamma"};
    const PackCase cases[] = {{"", 1}, {"--padding 0", 0}, {"--padding 3", 3}};

    for (const PackCase& c : cases) {
        SCOPED_TRACE(std::string("options: ") + c.args);
        std::string dir = ::testing::TempDir() + "packer_in";
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int i = 0; i < 3; ++i) write_source(dir, i, sources[i]);
        std::ofstream(dir + "/notes.txt") << "not a picture";
        std::string atlas_name = ::testing::TempDir() + "packed";

        std::string output;
        ASSERT_EQ(run_packer(std::string(c.args) + " '" + dir + "' '" + atlas_name + "'", &output), 0)
            << output;
        EXPECT_THAT(output, HasSubstr("3 images"));

        SpriteAtlas_* atlas = load_atlas(atlas_name);
        ASSERT_EQ(atlas->count, 3);
        const int side_w = atlas->image->width, side_h = atlas->image->height;
        EXPECT_EQ(side_w & (side_w - 1), 0) << "power-of-two width " << side_w;
        EXPECT_EQ(side_h & (side_h - 1), 0) << "power-of-two height " << side_h;

        int atlas_w = 0, atlas_h = 0, channels = 0;
        unsigned char* packed = stbi_load((atlas_name + ".png").c_str(), &atlas_w, &atlas_h, &channels, 4);
        ASSERT_NE(packed, nullptr);

        std::vector<Window> windows;
        for (int i = 0; i < 3; ++i) {
            SpriteAtlasEntry_* e = &atlas->entries[i];
            EXPECT_STREQ(e->name, sorted[i]) << "entries in name order";
            EXPECT_EQ(spriteatlas_find(atlas, sorted[i]), e);
            int source = 0;
            while (sources[source].name != sorted[i]) ++source;
            EXPECT_EQ(e->w, sources[source].w);
            EXPECT_EQ(e->h, sources[source].h);

            Window w = window_of(e, side_w, side_h);
            EXPECT_EQ(w.right - w.left, e->w);
            EXPECT_EQ(w.bottom - w.top, e->h);
            EXPECT_GE(w.left, 0);
            EXPECT_GE(w.top, 0);
            EXPECT_LE(w.right, side_w - 1) << "1.15 cannot reach the last column's far edge";
            EXPECT_LE(w.bottom, side_h - 1);
            for (int y = 0; y < e->h; ++y)
                for (int x = 0; x < e->w; ++x) {
                    const unsigned char* p =
                        &packed[(size_t(w.top + y) * size_t(atlas_w) + size_t(w.left + x)) * 4];
                    EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), source_pixel(source, x, y))
                        << sorted[i] << " pixel (" << x << ", " << y << ")";
                }
            windows.push_back(w);
        }
        stbi_image_free(packed);
        // Windows grown by the padding never overlap: pictures keep at least
        // `padding` pixels between them.
        for (size_t a = 0; a < windows.size(); ++a)
            for (size_t b = a + 1; b < windows.size(); ++b) {
                const Window& p = windows[a];
                const Window& q = windows[b];
                bool apart = p.right + c.padding <= q.left || q.right + c.padding <= p.left ||
                             p.bottom + c.padding <= q.top || q.bottom + c.padding <= p.top;
                EXPECT_TRUE(apart) << sorted[a] << " and " << sorted[b];
            }

        // "beta" on screen, each texel 4 x 4 pixels, first row at the top.
        glClear(GL_COLOR_BUFFER_BIT);
        BaseSprite_* s = sprite(nullptr, 100, 100, 0, 0);
        sprite_fillfromentry(s, spriteatlas_find(atlas, "beta"));
        s->w = int16_t(s->w * 4);
        s->h = int16_t(s->h * 4);
        r->sprite_list_renderer->render(s);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 2; ++x) {
                std::array<int, 4> want = source_pixel(2, x, y);  // sources[2] is beta
                Rgb got = rgb_at(100 + 4 * x + 2, 100 + 4 * (6 - y) + 2);
                for (int k = 0; k < 3; ++k) {
                    // Blended over the clear colour; 1 for the blender's rounding.
                    int blended = (want[k] * want[3] + kClearRgb[size_t(k)] * (255 - want[3]) + 127) / 255;
                    EXPECT_NEAR(got[size_t(k)], blended, 1) << "beta texel (" << x << ", " << y << ")";
                }
            }
        spriteatlas_free(atlas);
    }
}

TEST(AtlasPacker, RefusesWhatCannotBecomeAnAtlas) {
    std::string dir = ::testing::TempDir() + "packer_bad";
    std::string out = ::testing::TempDir() + "packer_bad_out";
    std::string output;

    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_EQ(run_packer("'" + dir + "' '" + out + "'", &output), 1);
    EXPECT_THAT(output, HasSubstr("no .png images in"));

    // 32 characters: it would be looked up by its first 31 only.
    write_source(dir, 0, {"abcdefghijklmnopqrstuvwxyz012345", 2, 2});
    EXPECT_EQ(run_packer("'" + dir + "' '" + out + "'", &output), 1);
    EXPECT_THAT(output, HasSubstr("entry names are 1 to 31 characters"));

    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir + "/broken.png") << "not a png";
    EXPECT_EQ(run_packer("'" + dir + "' '" + out + "'", &output), 1);
    EXPECT_THAT(output, HasSubstr("cannot decode"));

    // An entry list: each line must cut a picture it can read, the way it can.
    write_source(dir, 0, {"square", 4, 4});
    const std::string square = "a\t" + dir + "/square.png";
    struct {
        std::string line;
        const char* reason;
    } lists[] = {
        {square + "\tspin=3", "cannot read option \"spin=3\""},
        {square + "\trect=2,2,4,4", "is not inside"},
        {square + "\tflip=x", "cannot read option \"flip=x\""},
        {square + "\n" + square + "\tflip=h", "entry a is named twice"},
        {"a", "a line is a name and a picture's path"},
    };
    for (const auto& l : lists) {
        std::ofstream(dir + "/list.txt") << l.line << "\n";
        EXPECT_EQ(run_packer("--list '" + dir + "/list.txt' '" + out + "'", &output), 1) << l.line;
        EXPECT_THAT(output, HasSubstr(l.reason));
    }

    EXPECT_EQ(run_packer("'" + dir + "'", &output), 2) << "usage";
    EXPECT_THAT(output, HasSubstr("usage: atlas_packer"));
    EXPECT_FALSE(fs::exists(out + ".dat")) << "nothing written on a refusal";
}
