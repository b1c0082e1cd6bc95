// Damaged Ogg Vorbis files through the sound manager, as effects (decoded
// whole when loaded) and as streams (decoded while they are mixed): cut,
// bytes flipped, and header fields (granule positions, channel counts,
// rates, block sizes) altered under page checksums made valid again, so
// that the damage reaches the decoder instead of being skipped as a bad
// page. Each file must play or be refused with a script error naming it;
// none may crash, hang, decode more than the file can hold, or leave memory
// behind once refused or unloaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "audio/sdl_audio.h"
#include "audio_test_support.h"
#include "core/script_error.h"
#include "support/fuzz.h"

using fuzz::Bytes;

namespace {

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An Ogg page's checksum: CRC-32 with polynomial 0x04C11DB7, not
// reflected, over the page with its checksum field zero.
uint32_t ogg_crc(const unsigned char* p, size_t n) {
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint32_t(p[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

struct Page {
    size_t at;    // offset of "OggS"
    size_t size;  // header, segment table and body
};

// The whole pages of `b`, in order; a cut page ends the list.
std::vector<Page> pages_of(const Bytes& b) {
    std::vector<Page> pages;
    size_t at = 0;
    while (at + 27 <= b.size() && std::equal(b.begin() + long(at), b.begin() + long(at) + 4, "OggS")) {
        const size_t segments = b[at + 26];
        if (at + 27 + segments > b.size()) break;
        size_t body = 0;
        for (size_t s = 0; s < segments; ++s) body += b[at + 27 + s];
        const size_t size = 27 + segments + body;
        if (at + size > b.size()) break;
        pages.push_back(Page{at, size});
        at += size;
    }
    return pages;
}

// Makes every whole page's checksum right again.
void fix_checksums(Bytes& b) {
    for (const Page& p : pages_of(b)) {
        for (int k = 0; k < 4; ++k) b[p.at + 22 + size_t(k)] = 0;
        const uint32_t crc = ogg_crc(b.data() + p.at, p.size);
        for (int k = 0; k < 4; ++k) b[p.at + 22 + size_t(k)] = (unsigned char)(crc >> (8 * k));
    }
}

void put_le(Bytes& b, size_t at, uint64_t v, int bytes) {
    for (int k = 0; k < bytes && at + size_t(k) < b.size(); ++k) b[at + size_t(k)] = (unsigned char)(v >> (8 * k));
}

// Offsets in the identification header, which the encoder puts alone in
// the first page (27 header bytes and one segment byte before it).
constexpr size_t kIdent = 28;
constexpr size_t kChannels = kIdent + 11;
constexpr size_t kRate = kIdent + 12;
constexpr size_t kBlockSizes = kIdent + 28;

// One damaged copy of `sample`: one to four edits, then checksums made
// valid again (three times in four), then one time in five a cut.
Bytes damaged(const Bytes& sample, std::mt19937& rng) {
    Bytes b = sample;
    const std::vector<Page> pages = pages_of(b);
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        const Page& p = pages[rng() % pages.size()];
        switch (rng() % 7) {
            case 0:  // a granule position: small, huge, negative or random
            {
                static const uint64_t values[] = {0,          1,          4096,      0x7FFFFFFFull,
                                                  1ull << 40, 1ull << 62, ~0ull,     ~0ull - 1,
                                                  0x8000000000000000ull};
                put_le(b, p.at + 6, rng() % 2 ? values[rng() % 9] : (uint64_t(rng()) << 32 | rng()), 8);
                break;
            }
            case 1:  // channels
                b[kChannels] = (unsigned char)(rng() % 3 == 0 ? rng() : rng() % 9);
                break;
            case 2:  // the rate
            {
                static const uint32_t rates[] = {0, 1, 2, 999, 1000, 8000, 22050, 96000, 768001, 0x7FFFFFFF,
                                                 0xFFFFFFFF};
                put_le(b, kRate, rng() % 2 ? rates[rng() % 11] : rng(), 4);
                break;
            }
            case 3:  // block sizes: both nibbles, any value
                b[kBlockSizes] = (unsigned char)rng();
                break;
            case 4:  // bits flipped in a page body
            case 5: {
                const size_t at = p.at + 27 + b[p.at + 26] + rng() % std::max<size_t>(1, p.size - 27 - b[p.at + 26]);
                if (at < b.size()) b[at] ^= (unsigned char)(1u << (rng() % 8));
                break;
            }
            default:  // a segment length
                if (b[p.at + 26] > 0) b[p.at + 27 + rng() % b[p.at + 26]] = (unsigned char)rng();
        }
    }
    if (rng() % 4 != 0) fix_checksums(b);
    if (rng() % 5 == 0) b.resize(rng() % b.size());
    return b;
}

std::string quoted(const std::string& s) { return std::regex_replace(s, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); }

class OggFuzz : public ::testing::Test {
protected:
    std::string path = fuzz::scratch_folder() + "zinder_fuzzed_" + std::to_string(getpid()) + ".ogg";
    void TearDown() override { remove(path.c_str()); }

    // The ways a file may be refused.
    std::regex refusals() const {
        const std::string p = quoted(path);
        return std::regex("sound file `" + p +
                          "' (could not be found|couldn't be opened as vorbis|has a sample rate outside 1000 to "
                          "768000 Hz)|corrupt bitstream in " +
                          p);
    }

    // The most frames the engine may make of a file of `bytes` bytes: a
    // byte holds at most 4,096 frames, and the lowest rate it plays,
    // 1,000 Hz, makes 44.1 of each.
    static long most_frames(size_t bytes) { return long(bytes) * 4096 * 45; }

    // Loads the file as an effect and plays it, then streams it for a
    // few blocks: "loaded", "streamed", both, or the refusals. A failure
    // of the test names `how`.
    void play(const Bytes& b, const std::string& how, long* loaded, long* refused) {
        fuzz::write_file(path, b);
        SDLStreamingAudioSystem audio{nullptr};  // never initialised: the test mixes
        std::vector<short> block(8192);
        const std::string effect_error = error_of([&] {
            auto* m = static_cast<MSound*>(audio.get_sound(path.c_str(), 1));
            ASSERT_LE(m->nsamples, most_frames(b.size())) << how;
            audio.play_sound(m, 0);
        });
        const std::string stream_error = error_of([&] { audio.stream_sound(path.c_str(), 0); });
        for (const std::string& e : {effect_error, stream_error}) {
            if (e.empty()) {
                ++*loaded;
            } else {
                ASSERT_TRUE(std::regex_match(e, refusals())) << how << ": " << e;
                ++*refused;
            }
        }
        for (int k = 0; k < 32 && audio.playlist.entries.count() > 0; ++k) audio.render(block.data(), 8192);
    }
};

}  // namespace

// The header fields a damaged file most often lies in, each under a valid
// checksum: a rate the engine cannot play is refused in a sentence, a
// length the file cannot hold is cut to what it does hold.
TEST_F(OggFuzz, HeaderLiesAreRefusedOrBoundedByWhatTheFileHolds) {
    const Bytes sample = read_bytes(sound_path("sine441_mono_22k.ogg"));
    ASSERT_GT(sample.size(), 100u);
    const long frames = 4410;  // its 2,205 frames at 22,050 Hz, as 44,100 Hz output
    struct Case {
        const char* what;
        size_t at;
        uint64_t value;
        int bytes;
        const char* error;  // nullptr: plays, with about `frames` frames
    };
    const std::vector<Page> pages = pages_of(sample);
    ASSERT_GE(pages.size(), 3u);
    const size_t last_granule = pages.back().at + 6;
    const Case cases[] = {
        {"rate 1 Hz", kRate, 1, 4, "has a sample rate outside 1000 to 768000 Hz"},
        {"rate 999 Hz", kRate, 999, 4, "has a sample rate outside 1000 to 768000 Hz"},
        {"rate 4294967295 Hz", kRate, 0xFFFFFFFFull, 4, "has a sample rate outside 1000 to 768000 Hz"},
        {"rate 0", kRate, 0, 4, "couldn't be opened as vorbis"},
        {"no channels", kChannels, 0, 1, "couldn't be opened as vorbis"},
        {"last granule 2^62", last_granule, 1ull << 62, 8, nullptr},
        {"last granule 2^40", last_granule, 1ull << 40, 8, nullptr},
        {"last granule -2", last_granule, ~0ull - 1, 8, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = sample;
        put_le(b, c.at, c.value, c.bytes);
        fix_checksums(b);
        fuzz::write_file(path, b);
        SDLStreamingAudioSystem audio{nullptr};
        MSound* m = nullptr;
        const std::string e = error_of([&] { m = static_cast<MSound*>(audio.get_sound(path.c_str(), 1)); });
        if (c.error) {
            EXPECT_EQ(e, "sound file `" + path + "' " + c.error);
            EXPECT_EQ(error_of([&] { audio.stream_sound(path.c_str(), 0); }), e);
        } else if (e.empty()) {
            // The last packet is no longer cut where the true granule
            // said; nothing beyond it decodes.
            EXPECT_LE(m->nsamples, frames + 2 * 2048);
        } else {
            EXPECT_TRUE(std::regex_match(e, refusals())) << e;
        }
    }
}

// Fixed-seed damage of every test sound; the heap in use is the same
// after the last file as after the first few, so refused and unloaded
// files keep nothing.
TEST_F(OggFuzz, DamagedFilesPlayOrAreRefusedAndLeaveNothingBehind) {
    const long rounds = fuzz::rounds(150);
    std::mt19937 rng(fuzz::seed());
    fuzz::Watchdog watchdog(std::chrono::seconds(20));
    long loaded = 0, refused = 0, heap_after_warm_up = -1;
    int sample_number = 0;
    for (const char* name : {"sine441_mono_22k.ogg", "sine441_mono_44k.ogg", "stereo_44k.ogg", "loud_mono_44k.ogg"}) {
        const Bytes sample = read_bytes(sound_path(name));
        ASSERT_FALSE(pages_of(sample).empty()) << name;
        for (long round = 0; round < rounds; ++round) {
            const std::string how = std::string(name) + ", round " + std::to_string(round);
            watchdog.now(how);
            play(damaged(sample, rng), how, &loaded, &refused);
            if (HasFatalFailure()) return;
            if (sample_number == 0 && round == 9) heap_after_warm_up = fuzz::heap_in_use();
        }
        ++sample_number;
    }
    const long heap_at_end = fuzz::heap_in_use();
    printf("damaged sounds: %ld loaded or streamed, %ld refused\n", loaded, refused);
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
    if (heap_after_warm_up >= 0) {
        EXPECT_LT(heap_at_end - heap_after_warm_up, 256 * 1024);
    }
}
