// Sprite atlases: loading with and without a table, the fixed-point and
// name rules of the table, look-ups, the fatal paths (unknown entry, table
// shorter than its count, missing image), drawing sprites filled from
// entries, and the script forms of atlases and entries.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lua.hpp"
#include "render/sprite_renderers.h"
#include "render/spriteatlas.h"
#include "render/texture.h"
#include "sprite_test_support.h"

using ::testing::ExitedWithCode;

namespace {

struct RawEntry {
    uint16_t w, h;
    uint16_t u0, v0, u1, v1;  // 1.15 bit patterns
    std::string name;         // written as 32 bytes, cut or zero-padded
};

void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back((unsigned char)(v >> 8));
    out.push_back((unsigned char)(v & 0xFF));
}

// A table file: `count` (which may disagree with the records given), then
// the records, then the file is cut to `keep_bytes` when that is >= 0.
void write_table(const std::string& path, unsigned count, const std::vector<RawEntry>& entries,
                 long keep_bytes = -1) {
    std::vector<unsigned char> bytes;
    put16(bytes, count);
    for (const RawEntry& e : entries) {
        for (unsigned v :
             {unsigned(e.w), unsigned(e.h), unsigned(e.u0), unsigned(e.v0), unsigned(e.u1), unsigned(e.v1)})
            put16(bytes, v);
        char name[32] = {};
        e.name.copy(name, sizeof(name));
        bytes.insert(bytes.end(), name, name + sizeof(name));
    }
    if (keep_bytes >= 0) bytes.resize(size_t(keep_bytes));
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

const Rgb kRed = {255, 0, 0}, kGreen = {0, 255, 0}, kBlue = {0, 0, 255}, kWhite = {255, 255, 255};

// 4 x 2, rows top first: red red green green / blue blue white white.
Rgb sheet_colour(int x, int y) {
    if (y == 0) return x < 2 ? kRed : kGreen;
    return x < 2 ? kBlue : kWhite;
}

// 31 characters, then one more that differs between the two names.
const std::string kLong = "abcdefghijklmnopqrstuvwxyz01234";

}  // namespace

TEST_F(SpriteTest, AtlasWithoutTableIsOneEntryNamedAfterTheFile) {
    std::string dir = ::testing::TempDir();
    write_rgb_png(dir + "hero.png", 4, 2, sheet_colour);
    remove((dir + "hero.dat").c_str());
    SpriteAtlas_* atlas = load_atlas(dir + "hero");

    ASSERT_EQ(atlas->count, 1);
    SpriteAtlasEntry_* e = spriteatlas_find(atlas, "hero");
    EXPECT_EQ(e, &atlas->entries[0]);
    EXPECT_EQ(e->atlas, atlas);
    EXPECT_EQ(e->w, 4);
    EXPECT_EQ(e->h, 2);
    EXPECT_EQ(e->u0, 0.0f);
    EXPECT_EQ(e->v0, 1.0f);
    EXPECT_EQ(e->u1, 1.0f);
    EXPECT_EQ(e->v1, 0.0f);
    EXPECT_EQ(spriteatlas_index(e), 0);
    EXPECT_EQ(atlas->image->width, 4);

    // Drawn 10 times magnified, the whole picture the right way up.
    BaseSprite_* s = sprite(nullptr, 100, 100, 0, 0);
    sprite_fillfromentry(s, e);
    EXPECT_EQ(s->texture, atlas->image->texture);
    EXPECT_EQ(s->w, 4);
    s->w = 40;
    s->h = 20;
    r->sprite_list_renderer->render(s);
    EXPECT_EQ(rgb_at(105, 115), kRed);
    EXPECT_EQ(rgb_at(135, 115), kGreen);
    EXPECT_EQ(rgb_at(105, 105), kBlue);
    EXPECT_EQ(rgb_at(135, 105), kWhite);

    GLuint texture = atlas->image->texture->id;
    spriteatlas_free(atlas);
    EXPECT_FALSE(glIsTexture(texture)) << "freeing the atlas releases its texture";
}

TEST_F(SpriteTest, AtlasTableGivesEntriesInFileOrder) {
    std::string name = ::testing::TempDir() + "sheet";
    write_rgb_png(name + ".png", 4, 2, sheet_colour);
    write_table(name + ".dat", 5,
                {
                    {2, 2, 0x0000, 0x7FFF, 0x4000, 0x0000, "left"},  // left half
                    {2, 1, 0x4000, 0x4000, 0x7FFF, 0x0000, "top_right"},
                    {9, 9, 0, 0, 0, 0, "left"},  // a second "left": never found
                    {1, 1, 0, 0, 0, 0, kLong + "X"},
                    {1, 1, 0x8000, 0xC000, 0xFFFF, 0x2000, "signed"},
                });
    SpriteAtlas_* atlas = load_atlas(name);
    ASSERT_EQ(atlas->count, 5);
    for (int i = 0; i < atlas->count; ++i) {
        EXPECT_EQ(atlas->entries[i].atlas, atlas);
        EXPECT_EQ(spriteatlas_index(&atlas->entries[i]), i);
    }

    SpriteAtlasEntry_* left = spriteatlas_find(atlas, "left");
    EXPECT_EQ(left, &atlas->entries[0]) << "the first of two equal names";
    EXPECT_EQ(left->u0, 0.0f);
    EXPECT_FLOAT_EQ(left->v0, 32767.0f / 32768.0f);
    EXPECT_EQ(left->u1, 0.5f);
    EXPECT_EQ(left->v1, 0.0f);
    EXPECT_EQ(left->w, 2);

    // Names match in their first 31 characters; the table's 32nd byte and
    // the asker's 32nd character both go unread.
    EXPECT_EQ(spriteatlas_find(atlas, (kLong + "Y").c_str()), &atlas->entries[3]);
    EXPECT_EQ(spriteatlas_find(atlas, kLong.c_str()), &atlas->entries[3]);

    SpriteAtlasEntry_* sign = spriteatlas_find(atlas, "signed");
    EXPECT_EQ(sign->u0, -1.0f) << "1.15 values are signed";
    EXPECT_EQ(sign->v0, -0.5f);
    EXPECT_FLOAT_EQ(sign->u1, -1.0f / 32768.0f);
    EXPECT_EQ(sign->v1, 0.25f);

    // The right half of the top row, drawn 10 times magnified: green only.
    BaseSprite_* s = sprite(nullptr, 200, 100, 0, 0);
    sprite_fillfromentry(s, spriteatlas_find(atlas, "top_right"));
    EXPECT_EQ(s->w, 2);
    EXPECT_EQ(s->h, 1);
    s->w = 20;
    s->h = 10;
    r->sprite_list_renderer->render(s);
    EXPECT_EQ(rgb_at(201, 101), kGreen);
    EXPECT_EQ(rgb_at(218, 108), kGreen);
    EXPECT_EQ(rgb_at(199, 105), kClearRgb);
    EXPECT_EQ(rgb_at(220, 105), kClearRgb);

    spriteatlas_free(atlas);
}

struct FatalCase {
    const char* what;
    unsigned count;
    int records;
    long keep_bytes;  // -1: the whole file
    const char* message;
};

// A table shorter than its count stops the program, naming the table.
TEST_F(SpriteTest, BrokenTablesAndUnknownEntriesAreFatal) {
    std::string name = ::testing::TempDir() + "broken";
    write_rgb_png(name + ".png", 4, 2, sheet_colour);
    const FatalCase cases[] = {
        {"one record short", 3, 2, -1, "atlas table .*broken.dat ends after 2 of its 3 entries"},
        {"cut inside a record", 2, 2, 2 + 44 + 20, "atlas table .*broken.dat ends after 1 of its 2 entries"},
        {"cut inside the count", 1, 0, 1, "atlas table .*broken.dat ends before its entry count"},
        {"empty file", 1, 0, 0, "atlas table .*broken.dat ends before its entry count"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RawEntry> records(size_t(c.records), RawEntry{1, 1, 0, 0, 0, 0, "e"});
        write_table(name + ".dat", c.count, records, c.keep_bytes);
        EXPECT_EXIT(spriteatlas_load(name.c_str(), "png"), ExitedWithCode(1), c.message);
    }

    // A count of 0 is a valid, empty atlas in which every look-up fails.
    write_table(name + ".dat", 0, {});
    SpriteAtlas_* empty = load_atlas(name);
    EXPECT_EQ(empty->count, 0);
    EXPECT_EXIT(spriteatlas_find(empty, "broken"), ExitedWithCode(1), "couldn't find broken in atlas");
    spriteatlas_free(empty);

    write_table(name + ".dat", 1, {{1, 1, 0, 0, 0, 0, "only"}});
    SpriteAtlas_* one = load_atlas(name);
    EXPECT_EXIT(spriteatlas_find(one, "other"), ExitedWithCode(1), "couldn't find other in atlas");
    spriteatlas_free(one);

    EXPECT_EXIT(spriteatlas_load((::testing::TempDir() + "no_such_atlas").c_str(), "png"), ExitedWithCode(1),
                "failed to load .*no_such_atlas.png");
}

// ---- script forms ------------------------------------------------------------

namespace {

int check_entry(lua_State* L) {
    SpriteAtlasEntry_* e = nullptr;
    LuaValue<SpriteAtlasEntry_*>::check(L, &e, 1);
    lua_pushlightuserdata(L, e);
    return 1;
}

// Calls check_entry on the value that `setup` pushes; the error text, or ""
// when the conversion succeeded (its result is then left in *got).
std::string run_check(lua_State* L, void (*setup)(lua_State*), SpriteAtlasEntry_** got) {
    lua_pushcfunction(L, zs::entry<check_entry>);
    setup(L);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }
    *got = static_cast<SpriteAtlasEntry_*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return "";
}

}  // namespace

TEST(SpriteAtlasScriptForms, EntryTableRoundTripsAndRejectsOtherValues) {
    SpriteAtlas_ atlas = {};
    SpriteAtlasEntry_ entry = {&atlas, 16, 8, 0.25f, 1.0f, 0.75f, 0.0f, "walk"};
    atlas.count = 1;
    atlas.entries = &entry;
    spriteatlas_track(&atlas);
    lua_State* L = luaL_newstate();

    LuaValue<SpriteAtlasEntry_*>::push(L, &entry);
    ASSERT_TRUE(lua_istable(L, -1));
    const struct {
        const char* key;
        lua_Integer want;
    } fields[] = {{"w", 16}, {"h", 8}, {"u0", 0}, {"v0", 1}, {"u1", 0}, {"v1", 0}};
    for (const auto& f : fields) {
        lua_getfield(L, -1, f.key);
        EXPECT_TRUE(lua_isnumber(L, -1)) << f.key;
        EXPECT_EQ(lua_tointeger(L, -1), f.want) << f.key << ": coordinates are truncated";
        EXPECT_EQ(lua_tonumber(L, -1), double(f.want)) << f.key;
        lua_pop(L, 1);
    }
    lua_getfield(L, -1, "entry");
    EXPECT_EQ(lua_touserdata(L, -1), &entry);
    EXPECT_TRUE(lua_islightuserdata(L, -1));
    lua_pop(L, 1);
    lua_setglobal(L, "pushed");

    SpriteAtlasEntry_* got = nullptr;
    EXPECT_EQ(run_check(
                  L, [](lua_State* S) { lua_getglobal(S, "pushed"); }, &got),
              "");
    EXPECT_EQ(got, &entry) << "a pushed table reads back as its entry";

    EXPECT_EQ(run_check(
                  L, [](lua_State* S) { lua_pushinteger(S, 3); }, &got),
              "bad argument #1 to '?' (atlas entry expected, got number)");
    EXPECT_EQ(run_check(
                  L, [](lua_State* S) { lua_newtable(S); }, &got),
              "bad argument #1 to '?' (atlas entry expected, got a table that does not have "
              "lightuserdata at `entry')");
    EXPECT_EQ(run_check(
                  L,
                  [](lua_State* S) {
                      lua_newtable(S);
                      lua_pushstring(S, "walk");
                      lua_setfield(S, -2, "entry");
                  },
                  &got),
              "bad argument #1 to '?' (atlas entry expected, got a table that does not have "
              "lightuserdata at `entry')");
    // Light userdata that is not an entry of a loaded atlas (an atlas passed
    // as its own entry, a pointer into the middle of an entry) is refused.
    static SpriteAtlas_* forged[] = {&atlas, reinterpret_cast<SpriteAtlas_*>(&entry.w)};
    for (SpriteAtlas_* f : forged) {
        lua_pushlightuserdata(L, f);
        lua_setglobal(L, "forged");
        EXPECT_EQ(run_check(
                      L,
                      [](lua_State* S) {
                          lua_newtable(S);
                          lua_getglobal(S, "forged");
                          lua_setfield(S, -2, "entry");
                      },
                      &got),
                  "bad argument #1 to '?' (the table does not hold an entry of a loaded atlas)");
    }
    EXPECT_EQ(lua_gettop(L), 0);

    // Atlases go to scripts as light userdata and come back the same.
    LuaValue<SpriteAtlas_*>::push(L, &atlas);
    EXPECT_TRUE(lua_islightuserdata(L, -1));
    SpriteAtlas_* back = nullptr;
    LuaValue<SpriteAtlas_*>::check(L, &back, -1);
    EXPECT_EQ(back, &atlas);
    lua_close(L);
    spriteatlas_untrack(&atlas);
}
