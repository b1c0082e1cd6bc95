// Fuzzing the loaders: fixed-seed damage of small valid inputs, a watchdog
// that turns a hang into a failure naming the case, and the heap in use,
// so that a test can tell that refused inputs leave nothing behind.
//
// Every fuzz test takes its number of random damages per sample from
// ZINDER_FUZZ_ROUNDS (each test has its own short default, a few seconds
// in the suite) and its seed from ZINDER_FUZZ_SEED, so a longer local run
// is, for example:
//   ZINDER_FUZZ_ROUNDS=20000 ZINDER_FUZZ_SEED=7 ctest -R Fuzz --timeout 3600
#pragma once

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fuzz {

using Bytes = std::vector<unsigned char>;

inline long env_number(const char* name, long fallback) {
    const char* v = getenv(name);
    return v && *v ? atol(v) : fallback;
}

inline long rounds(long fallback) { return env_number("ZINDER_FUZZ_ROUNDS", fallback); }
inline unsigned seed(unsigned fallback = 11) { return unsigned(env_number("ZINDER_FUZZ_SEED", long(fallback))); }

// Stops the process with the case at hand when one case takes longer than
// any sane load could: a hang is a failure with a name, not a stuck CI job.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : thread_([this, limit] { watch(limit); }) {}
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }
    void now(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        what_ = what;
        ++progress_;
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<long> progress_{0};
    std::mutex mutex_;
    std::string what_;
    std::thread thread_;

    void watch(std::chrono::seconds limit) {
        long seen = -1;
        auto since = std::chrono::steady_clock::now();
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const long p = progress_;
            if (p != seen) {
                seen = p;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > limit) {
                std::lock_guard<std::mutex> lock(mutex_);
                fprintf(stderr, "loader fuzz: no progress for %lld s at %s\n", (long long)limit.count(),
                        what_.c_str());
                abort();
            }
        }
    }
};

// The damaged copies of one sample, each with a name for messages: cut at
// every length, huge values in every 16-bit field of the first 64 bytes
// (both byte orders), then `rounds` copies with one to eight random edits
// and, one time in four, a cut.
template <class Visit>
inline void damage(const Bytes& sample, long rounds, std::mt19937& rng, Visit visit) {
    for (size_t n = 0; n < sample.size(); ++n)
        visit(Bytes(sample.begin(), sample.begin() + long(n)), "cut at " + std::to_string(n));
    for (size_t at = 0; at + 1 < sample.size() && at < 64; ++at)
        for (unsigned value : {0xFFFFu, 0x8000u, 0x7FFFu, 0x0000u, 0x0100u}) {
            Bytes b = sample;
            b[at] = (unsigned char)(value >> 8);
            b[at + 1] = (unsigned char)value;
            visit(b, "16-bit " + std::to_string(value) + " at " + std::to_string(at));
        }
    for (long round = 0; round < rounds; ++round) {
        Bytes b = sample;
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % b.size();
            switch (rng() % 5) {
                case 0:
                    b[at] ^= (unsigned char)(1u << (rng() % 8));
                    break;
                case 1:
                    b[at] = (unsigned char)rng();
                    break;
                case 2:
                    b[at] = 0xFF;
                    break;
                case 3:
                    b[at] = 0x00;
                    break;
                default:  // a JPEG marker or PNG length byte where data was
                    b[at] = 0xFF;
                    if (at + 1 < b.size()) b[at + 1] = (unsigned char)(0xC0 + rng() % 64);
            }
        }
        if (rng() % 4 == 0) b.resize(rng() % b.size());
        visit(b, "round " + std::to_string(round));
    }
}

inline void write_file(const std::string& path, const Bytes& b) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        abort();
    }
    if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

// Bytes of the heap in use (glibc's count), or -1 where it cannot be told:
// the sanitizers' allocators keep their own books.
inline long heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return -1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return -1;
#else
    return long(mallinfo2().uordblks);
#endif
#else
    return long(mallinfo2().uordblks);
#endif
}

// A folder for files rewritten hundreds of times: memory-backed when
// there is such a folder.
inline std::string scratch_folder() {
    const char* shm = "/dev/shm/";
    FILE* probe = fopen("/dev/shm/zinder_fuzz_probe", "wb");
    if (probe) {
        fclose(probe);
        remove("/dev/shm/zinder_fuzz_probe");
        return shm;
    }
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/";
}

}  // namespace fuzz
