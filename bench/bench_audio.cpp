// The mixer and the stream decoder, on one core (the audio thread's work):
//   Mix/effects:E/streams:S/controls:C
//                             PlayList::fill_buffer of one device block
//                             (8192 stream samples) with E effects and S
//                             streams playing; `x_realtime` is how many
//                             seconds of audio are mixed per second (the
//                             device needs 1). Streams decode as they play.
//                             C = 1: every sound at volume 0.7, pan 0.3 and
//                             pitch 1.1 (interpolated reading), C = 0: as
//                             loaded (exact copies).
//   Mix_Baseline              the same block of zeros clamped and copied
//                             with no sound playing: the fixed cost
//   DecodeStream/rate:R       OggDecoder::read of the demo's music (stereo,
//                             44,100 Hz; R = 44100) or the same music at
//                             48,000 Hz converted to 44,100 (R = 48000,
//                             tests/data/sounds/music_48k.ogg): `x_realtime`
//                             = seconds of audio decoded per second
// Run from the source tree.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/ogg_decoder.h"
#include "audio/playlist.h"
#include "audio/voice.h"
#include "core/memlib.h"

namespace {

constexpr int kBlock = 8192;
constexpr double kValuesPerSecond = 2 * 44100.0;
const char* const kMusic = "demo/resources/sounds/music.ogg";
const char* const kMusic48 = "tests/data/sounds/music_48k.ogg";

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
    VoiceSettings settings;
    if (state.range(2)) {
        settings.volume = 0.7f;
        settings.pan = 0.3f;
        settings.pitch = 1.1f;
    }
    FixedAllocator pool(sizeof(PlayListSample), 128, "bench_pls");
    PlayList list(&pool);
    long id = 0;
    auto add = [&](Sampler* s) {
        auto* e = static_cast<PlayListSample*>(pool.alloc());
        *e = PlayListSample{DLLNode_(), s, id++, nullptr};
        list.insert(e);
        return e->id;
    };
    const std::vector<short>& data = long_effect();
    std::vector<long> effect_ids;
    auto start_effects = [&](long at) {
        for (int i = 0; i < effects; ++i)
            effect_ids.push_back(
                add(new Voice(data.data(), long(data.size()) - 1 - 2 * effects, 1, at + 2 * i, settings)));
    };
    start_effects(0);
    std::vector<long> stream_ids;
    auto start_stream = [&](long at) {
        auto decoder = std::make_unique<OggDecoder>();
        if (decoder->open(kMusic, 2) != OggDecoder::kOpened) return false;
        VoiceSettings s = settings;
        s.base_gain = 0.8f;
        stream_ids.push_back(add(new Voice(std::move(decoder), kMusic, at, s)));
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
            list.collect();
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
    const char* file = state.range(0) == 48000 ? kMusic48 : kMusic;
    std::vector<short> buf(4096 * 2);
    long frames = 0;
    for (auto _ : state) {
        OggDecoder d;
        if (d.open(file, 2) != OggDecoder::kOpened) {
            state.SkipWithError("music not found (run from the source tree)");
            return;
        }
        while (long n = d.read(buf.data(), 4096)) frames += n;
    }
    state.counters["x_realtime"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(Mix_Baseline);
BENCHMARK(Mix)->ArgNames({"effects", "streams", "controls"})->ArgsProduct({{1, 16, 64}, {0, 2}, {0, 1}});
BENCHMARK(DecodeStream)->ArgName("rate")->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
