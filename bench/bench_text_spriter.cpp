// Text layout and skeletal posing, the per-frame work of CDrawText and
// CSpriterSprite, without a window: a renderer that queues nothing but the
// frame's own commands hands out the frame arena the sprites come from.
//
//   BM_TextLayout    1,000 lines of 48 characters (words of printable
//                    ASCII, one intensity escape per line) laid out into
//                    one sprite list per frame. Counters per_line and
//                    per_glyph (CPU time each).
//   BM_TextWrap      the same 1,000 lines word-wrapped to 300 pixels.
//                    Counter per_line.
//   BM_SpriterPose   500 poses per frame of the demo's walking figure
//                    (demo/resources/walker.anim: 10 images on 11 bones,
//                    chains up to 4 deep), each at its own time. Counters
//                    per_pose and per_sprite.
//
// Run from the source tree (the figure's file is read from
// demo/resources/). The baseline is the cost of one sprite record from
// the frame arena (BM_ArenaSprite), which both producers pay per glyph or
// image on top of their own arithmetic.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/renderer.h"
#include "core/zinder.h"
#include "render/image.h"
#include "effects/text.h"
#include "effects/spriter.h"
#include "render/sprite.h"
#include "render/spriteatlas.h"
#include "tests/support/test_renderer.h"

namespace {

// Frames with an 8 MiB arena that are built but never drawn.
Renderer* renderer() {
    static TestRenderer* r = install_renderer(
        new TestRenderer(test_engine(), TestRenderer::Commands::run_all_but_drawing, 8u << 20));
    return r;
}

// An atlas in memory with the given entry names and sizes (no texture).
struct MemoryAtlas {
    ImageResource_ image{};
    SpriteAtlas_ atlas{};
    std::vector<SpriteAtlasEntry_> entries;
    MemoryAtlas(const std::vector<std::pair<std::string, std::pair<int, int>>>& named)
        : entries(named.size()) {
        for (size_t i = 0; i < named.size(); ++i) {
            entries[i].atlas = &atlas;
            entries[i].w = uint16_t(named[i].second.first);
            entries[i].h = uint16_t(named[i].second.second);
            snprintf(entries[i].name, sizeof entries[i].name, "%s", named[i].first.c_str());
        }
        atlas.image = &image;
        atlas.count = int(entries.size());
        atlas.entries = entries.data();
    }
};

std::string printable() {
    std::string s;
    for (int c = 33; c < 127; ++c) s += char(c);
    return s;
}

struct TextFixture {
    MemoryAtlas atlas;
    Font* font;
    std::vector<std::string> lines;
    TextFixture() : atlas(glyph_names()), font(new Font(nullptr)) {
        font->load(&atlas.atlas, "g", printable().c_str());
        const std::string chars = printable();
        for (int i = 0; i < 1000; ++i) {
            std::string line = "#~1.5";
            while (line.size() < 53) {
                line += chars[size_t((i * 7 + line.size() * 13) % chars.size())];
                if (line.size() % 6 == 0) line += ' ';
            }
            lines.push_back(line);
        }
    }
    static std::vector<std::pair<std::string, std::pair<int, int>>> glyph_names() {
        std::vector<std::pair<std::string, std::pair<int, int>>> v;
        for (int k = 1; k <= 94; ++k) v.push_back({"g" + std::to_string(k), {8 + k % 5, 21}});
        return v;
    }
};

void BM_ArenaSprite(benchmark::State& state) {
    Renderer* r = renderer();
    for (auto _ : state) {
        r->begin_frame();
        BaseSprite_* list = nullptr;
        for (int i = 0; i < 10000; ++i) spritelist_push(&list, make_sprite());
        benchmark::DoNotOptimize(list);
        r->end_frame();
    }
    state.counters["per_sprite"] = benchmark::Counter(
        double(state.iterations()) * 10000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TextLayout(benchmark::State& state) {
    static TextFixture text;
    Renderer* r = renderer();
    Color white{1, 1, 1, 1};
    long glyphs = 0;
    for (auto _ : state) {
        r->begin_frame();
        BaseSprite_* list = nullptr;
        for (size_t i = 0; i < text.lines.size(); ++i)
            list = spritelist_from_string(list, text.font, text.lines[i].c_str(), 10, int(700 - i % 700),
                                          &white);
        glyphs = list ? list->count : 0;
        benchmark::DoNotOptimize(list);
        r->end_frame();
    }
    state.counters["per_line"] = benchmark::Counter(
        double(state.iterations()) * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_glyph"] =
        benchmark::Counter(double(state.iterations()) * double(glyphs),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TextWrap(benchmark::State& state) {
    static TextFixture text;
    for (auto _ : state)
        for (const auto& line : text.lines)
            benchmark::DoNotOptimize(text.font->wrap_string(line.c_str(), 300));
    state.counters["per_line"] = benchmark::Counter(
        double(state.iterations()) * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SpriterPose(benchmark::State& state) {
    static MemoryAtlas parts({{"forearm", {6, 17}},
                              {"head", {18, 18}},
                              {"shin", {8, 24}},
                              {"thigh", {9, 24}},
                              {"torso", {14, 34}},
                              {"upperarm", {7, 18}}});
    char error[512];
    static Entity* walker = spriter_try_load("demo/resources/walker.anim", &parts.atlas, error, sizeof error);
    if (!walker) {
        state.SkipWithError("run from the source tree: demo/resources/walker.anim not loaded");
        return;
    }
    const Animation* walk = spriter_find(walker, "walk");
    Renderer* r = renderer();
    long sprites = 0;
    for (auto _ : state) {
        r->begin_frame();
        BaseSprite_* list = nullptr;
        for (int i = 0; i < 500; ++i) {
            Vector_ pos{float(i % 1280), float(i % 720)};
            list = spriter_append(list, walk, &pos, i % 2 ? 1.0f : -1.0f, 1.0f, uint16_t(i * 37));
        }
        sprites = list ? list->count : 0;
        benchmark::DoNotOptimize(list);
        r->end_frame();
    }
    state.counters["per_pose"] = benchmark::Counter(
        double(state.iterations()) * 500, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_sprite"] =
        benchmark::Counter(double(state.iterations()) * double(sprites),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ArenaSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextWrap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpriterPose)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
