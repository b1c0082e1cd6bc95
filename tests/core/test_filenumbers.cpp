// Big-endian readers: values and byte order from known bytes, and a file that
// ends early gives false with a zeroed result instead of stale bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/filenumbers.h"

namespace {

// An anonymous temporary stream holding `bytes`, positioned at the start.
struct Stream {
    FILE* f;
    explicit Stream(const std::string& bytes) : f(tmpfile()) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        rewind(f);
    }
    ~Stream() { fclose(f); }
};

std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(char(b));
    return s;
}

}  // namespace

TEST(FileNumbers, ValuesAreBigEndian) {
    Stream s(B({0x01, 0x02,              // ushort 258
                0xFF, 0xFE,              // short -2
                0x80, 0x00,              // short -32768
                0x12, 0x34, 0x56, 0x78,  // int 0x12345678
                0xFF, 0xFF, 0xFF, 0xFF,  // int -1
                0x80, 0x00, 0x00, 0x00,  // int INT32_MIN
                0xFF, 0xFF}));           // ushort 65535
    uint16_t u;
    int16_t h;
    int32_t i;
    ASSERT_TRUE(read_ushort(s.f, &u));
    EXPECT_EQ(u, 258);
    ASSERT_TRUE(read_short(s.f, &h));
    EXPECT_EQ(h, -2);
    ASSERT_TRUE(read_short(s.f, &h));
    EXPECT_EQ(h, -32768);
    ASSERT_TRUE(read_int(s.f, &i));
    EXPECT_EQ(i, 0x12345678);
    ASSERT_TRUE(read_int(s.f, &i));
    EXPECT_EQ(i, -1);
    ASSERT_TRUE(read_int(s.f, &i));
    EXPECT_EQ(i, INT32_MIN);
    ASSERT_TRUE(read_ushort(s.f, &u));
    EXPECT_EQ(u, 65535);
}

TEST(FileNumbers, FixedPointHasFifteenFractionBits) {
    struct Case {
        std::string bytes;
        bool norm;  // 2-byte 1.15 instead of 4-byte fixed
        float expect;
    };
    const Case cases[] = {
        {B({0x00, 0x00, 0x80, 0x00}), false, 1.0f},
        {B({0xFF, 0xFF, 0xC0, 0x00}), false, -0.5f},
        {B({0x00, 0x03, 0x20, 0x00}), false, 6.25f},
        {B({0x00, 0x00, 0x00, 0x01}), false, 1.0f / 32768},
        {B({0x40, 0x00}), true, 0.5f},
        {B({0x80, 0x00}), true, -1.0f},
        {B({0x7F, 0xFF}), true, 32767.0f / 32768},
        {B({0xE0, 0x00}), true, -0.25f},
    };
    for (const Case& c : cases) {
        Stream s(c.bytes);
        float v = -123;
        ASSERT_TRUE(c.norm ? read_norm_fixed(s.f, &v) : read_fixed(s.f, &v));
        EXPECT_EQ(v, c.expect);
    }
}

TEST(FileNumbers, ArraysAndNames) {
    std::string name("torso", 5);
    name.resize(32, '\0');
    Stream s(B({0x00, 0x01, 0xAB, 0xCD, 0x10, 0x00}) + name);
    uint16_t values[3];
    ASSERT_TRUE(read_ushorts(s.f, values, 3));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 0xABCD);
    EXPECT_EQ(values[2], 0x1000);
    char field[32];
    ASSERT_TRUE(read_fstring(s.f, field));
    EXPECT_STREQ(field, "torso");
    EXPECT_EQ(std::string(field, 32), name);
}

TEST(FileNumbers, ShortReadReturnsFalseAndZeroes) {
    // One byte short of each reader's size; the out value starts as garbage.
    {
        Stream s(B({0x12}));
        uint16_t u = 0xBEEF;
        EXPECT_FALSE(read_ushort(s.f, &u));
        EXPECT_EQ(u, 0);
    }
    {
        Stream s(B({0x12}));
        int16_t h = 77;
        EXPECT_FALSE(read_short(s.f, &h));
        EXPECT_EQ(h, 0);
    }
    {
        Stream s(B({0x12, 0x34, 0x56}));
        int32_t i = 77;
        EXPECT_FALSE(read_int(s.f, &i));
        EXPECT_EQ(i, 0);
    }
    {
        Stream s(B({0x12, 0x34, 0x56}));
        float f = 77;
        EXPECT_FALSE(read_fixed(s.f, &f));
        EXPECT_EQ(f, 0.0f);
    }
    {
        Stream s(B({0x12}));
        float f = 77;
        EXPECT_FALSE(read_norm_fixed(s.f, &f));
        EXPECT_EQ(f, 0.0f);
    }
    {
        // Two whole values then half of the third: nothing partial survives.
        Stream s(B({0x00, 0x01, 0x00, 0x02, 0x00}));
        uint16_t values[3] = {9, 9, 9};
        EXPECT_FALSE(read_ushorts(s.f, values, 3));
        EXPECT_EQ(values[0], 0);
        EXPECT_EQ(values[1], 0);
        EXPECT_EQ(values[2], 0);
    }
    {
        Stream s("abc");
        char field[32];
        memset(field, 'x', sizeof(field));
        EXPECT_FALSE(read_fstring(s.f, field));
        for (char c : field) ASSERT_EQ(c, '\0');
    }
    {
        // At end of file every read fails, also after earlier successes.
        Stream s(B({0x00, 0x05}));
        uint16_t u;
        EXPECT_TRUE(read_ushort(s.f, &u));
        EXPECT_FALSE(read_ushort(s.f, &u));
        EXPECT_EQ(u, 0);
    }
}

TEST(FileNumbers, ZeroCountArrayReadsNothing) {
    Stream s(B({0x00, 0x07}));
    uint16_t unused = 5;
    EXPECT_TRUE(read_ushorts(s.f, &unused, 0));
    EXPECT_EQ(unused, 5);
    uint16_t u;
    ASSERT_TRUE(read_ushort(s.f, &u));
    EXPECT_EQ(u, 7);
}
