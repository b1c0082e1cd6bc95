// The mixer and the stream decoder, on one core (the audio thread's work):
//   Mix/effects:E/streams:S   PlayList::fill_buffer of one device block
//                             (8192 stream samples) with E effects and S
//                             streams playing; `x_realtime` is how many
//                             seconds of audio are mixed per second (the
//                             device needs 1). Streams decode as they play.
//   Mix_Baseline              the same block of zeros clamped and copied
//                             with no sound playing: the fixed cost
//   DecodeStream              OggDecoder::read of the demo's music (stereo,
//                             44,100 Hz): `x_realtime` = seconds of audio
//                             decoded per second
// Run from the source tree (the music is demo/resources/sounds/music.ogg).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/ogg_decoder.h"
#include "audio/ogg_sampler.h"
#include "audio/playlist.h"
#include "core/memlib.h"

namespace {

constexpr int kBlock = 8192;
constexpr double kValuesPerSecond = 2 * 44100.0;
const char* const kMusic = "demo/resources/sounds/music.ogg";

// A 10-second mono effect: never ends during a run.
const std::vector<short>& long_effect() {
    static std::vector<short> v = [] {
        std::vector<short> s(441000);
        for (size_t i = 0; i < s.size(); ++i) s[i] = short(8000 * std::sin(i * 0.0628));
        return s;
    }();
    return v;
}

void Mix(benchmark::State& state) {
    const int effects = int(state.range(0));
    const int streams = int(state.range(1));
    FixedAllocator pool(sizeof(PlayListSample), 128, "bench_pls");
    PlayList list(&pool);
    long id = 0;
    auto add = [&](Sampler* s) {
        auto* e = static_cast<PlayListSample*>(pool.alloc());
        *e = PlayListSample{DLLNode_(), s, id++};
        list.insert(e);
        return e->id;
    };
    const std::vector<short>& data = long_effect();
    std::vector<long> effect_ids;
    auto start_effects = [&](long at) {
        for (int i = 0; i < effects; ++i)
            effect_ids.push_back(
                add(new BufferSampler(data.data(), at + 2 * i, long(2 * data.size()) - 4 * effects)));
    };
    start_effects(0);
    std::vector<long> stream_ids;
    auto start_stream = [&](long at) {
        OggDecoder::OpenResult why;
        OggSampler* s = OggSampler::open(kMusic, at, 0.8f, &why);
        if (!s) return false;
        stream_ids.push_back(add(s));
        return true;
    };
    for (int i = 0; i < streams; ++i) {
        if (!start_stream(0)) {
            state.SkipWithError("demo/resources/sounds/music.ogg not found (run from the source tree)");
            return;
        }
    }
    std::vector<short> out(kBlock);
    long blocks = 0;
    for (auto _ : state) {
        list.fill_buffer(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        if (++blocks % 40 == 0) {
            // Every sound starts again before it ends (the 4-second music
            // lasts 43 blocks), so that all of them play in every block.
            state.PauseTiming();
            for (long sid : stream_ids) list.terminate(sid);
            for (long eid : effect_ids) list.terminate(eid);
            stream_ids.clear();
            effect_ids.clear();
            start_effects(list.current_sample());
            for (int i = 0; i < streams; ++i) start_stream(list.current_sample());
            state.ResumeTiming();
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * kBlock / kValuesPerSecond,
                                                      benchmark::Counter::kIsRate);
}

void Mix_Baseline(benchmark::State& state) {
    FixedAllocator pool(sizeof(PlayListSample), 128, "bench_pls");
    PlayList list(&pool);
    std::vector<short> out(kBlock);
    for (auto _ : state) {
        list.fill_buffer(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * kBlock / kValuesPerSecond,
                                                      benchmark::Counter::kIsRate);
}

void DecodeStream(benchmark::State& state) {
    std::vector<short> buf(4096 * 2);
    long frames = 0;
    for (auto _ : state) {
        OggDecoder d;
        if (d.open(kMusic, 2) != OggDecoder::kOpened) {
            state.SkipWithError("demo/resources/sounds/music.ogg not found (run from the source tree)");
            return;
        }
        while (long n = d.read(buf.data(), 4096)) frames += n;
    }
    state.counters["x_realtime"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(Mix_Baseline);
BENCHMARK(Mix)->ArgNames({"effects", "streams"})->ArgsProduct({{1, 16, 64}, {0, 2}});
BENCHMARK(DecodeStream)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
