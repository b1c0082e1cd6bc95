// Loader fuzz harness: small valid pictures and atlas tables, damaged in
// every way a fixed-seed generator thinks of (cut at every length, bytes
// flipped, set to 0x00 or 0xFF or a marker, 16-bit fields set to huge
// counts), go through the real loaders. Each must load or fail with a
// message naming the file; none may crash, hang, or (in the sanitizer
// build) read or write out of bounds.
//
// Pictures go through image_decode_memory, the part of image_try_load that
// reads the file's bytes; atlases through spriteatlas_try_load from files,
// table and picture both, with the picture uploaded as a texture.
//
// The run is short for CI; ZINDER_FUZZ_ROUNDS=<n> (default 150) sets the
// random damages per sample, and ZINDER_FUZZ_SEED=<n> another seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <regex>
#include <string>

#include "render/image.h"
#include "render/image_decode.h"
#include "render/image_samples.h"
#include "render/spriteatlas.h"
#include "sprite_test_support.h"
#include "support/fuzz.h"

using fuzz::damage;
using fuzz::env_number;
using fuzz::Watchdog;
using fuzz::write_file;
using samples::Bytes;

TEST(LoaderFuzz, DamagedPicturesLoadOrFailWithAMessage) {
    const long rounds = env_number("ZINDER_FUZZ_ROUNDS", 150);
    std::mt19937 rng(unsigned(env_number("ZINDER_FUZZ_SEED", 11)));
    // Small, so that damaged sizes stay cheap to decode.
    const int saved_max = image_max_size();
    image_set_max_size(64);
    Watchdog watchdog(std::chrono::seconds(20));
    long loaded = 0, refused = 0;
    const std::regex message("failed to load sample: .+");
    for (const auto& [name, sample] : samples::all()) {
        damage(sample, rounds, rng, [&](const Bytes& b, const std::string& how) {
            watchdog.now(name + ", " + how);
            DecodedImage d{0, 0, 0, nullptr};
            char error[512] = "";
            if (image_decode_memory(b.data(), b.size(), "sample", &d, error, sizeof(error))) {
                ASSERT_TRUE(d.pixels && d.width > 0 && d.height > 0 && d.width <= 64 && d.height <= 64 &&
                            d.channels >= 1 && d.channels <= 4)
                    << name << ", " << how;
                // Every pixel byte is there to be read.
                unsigned sum = 0;
                for (size_t i = 0; i < size_t(d.width) * size_t(d.height) * size_t(d.channels); ++i)
                    sum += d.pixels[i];
                volatile unsigned read = sum;
                (void)read;
                image_pixels_free(d.pixels);
                ++loaded;
            } else {
                ASSERT_TRUE(std::regex_match(error, message)) << name << ", " << how << ": " << error;
                ++refused;
            }
        });
    }
    image_set_max_size(saved_max);
    printf("damaged pictures: %ld loaded, %ld refused\n", loaded, refused);
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

// Atlas tables through the real loader: the table, then the picture with
// its texture. A damaged table fails with the messages the fatal form
// prints, naming the table; a table that reads to its count loads.
TEST_F(SpriteTest, DamagedAtlasTablesLoadOrFailWithTheirMessages) {
    const long rounds = env_number("ZINDER_FUZZ_ROUNDS", 150);
    std::mt19937 rng(unsigned(env_number("ZINDER_FUZZ_SEED", 11)));
    // Memory-backed when there is such a folder: the table file is
    // rewritten hundreds of times.
    const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : ::testing::TempDir();
    const std::string name = folder + "zinder_fuzzed_atlas_" + std::to_string(getpid());
    write_solid_png(name + ".png", 4, 2, {10, 20, 30});
    // Three entries.
    Bytes table = {0, 3};
    for (int e = 0; e < 3; ++e) {
        for (unsigned v : {2u, 2u, 0u, 0x4000u, 0x4000u, 0u}) {
            table.push_back((unsigned char)(v >> 8));
            table.push_back((unsigned char)v);
        }
        const std::string entry = "entry_" + std::to_string(e);
        table.insert(table.end(), entry.begin(), entry.end());
        table.insert(table.end(), 32 - entry.size(), 0);
    }
    Watchdog watchdog(std::chrono::seconds(20));
    long loaded = 0, refused = 0;
    const std::regex message("atlas table " + name +
                             "\\.dat ends (before its entry count|after \\d+ of its \\d+ entries)");
    ::testing::internal::CaptureStderr();  // every upload logs a line
    damage(table, rounds, rng, [&](const Bytes& b, const std::string& how) {
        watchdog.now("atlas table, " + how);
        write_file(name + ".dat", b);
        char error[512] = "";
        SpriteAtlas_* atlas = spriteatlas_try_load(name.c_str(), "png", error, sizeof(error));
        if (atlas) {
            // The table held at least its count of entries.
            ASSERT_GE(b.size(), 2 + 44 * size_t(atlas->count)) << how;
            ASSERT_EQ(atlas->count, int(b[0]) << 8 | b[1]) << how;
            if (atlas->count > 0) {
                EXPECT_EQ(spriteatlas_index(&atlas->entries[atlas->count - 1]), atlas->count - 1);
            }
            spriteatlas_free(atlas);
            ++loaded;
        } else {
            ASSERT_TRUE(std::regex_match(error, message)) << how << ": " << error;
            ++refused;
        }
    });
    ::testing::internal::GetCapturedStderr();
    remove((name + ".dat").c_str());
    remove((name + ".png").c_str());
    printf("damaged atlas tables: %ld loaded, %ld refused\n", loaded, refused);
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}
