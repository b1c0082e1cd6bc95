// Samplers and the mixer's play list.
//
// A sampler produces the values of one sound for any stretch of the output
// stream. Positions are stream samples (16-bit values of the interleaved
// stereo stream, a frame being two of them); a sampler starts on a frame
// boundary, so its even offsets are left values and its odd ones right
// values. sample(mix, index, count) adds the sampler's values for the
// positions index … index + count − 1 into mix[0 … count − 1]; positions
// past start + length add nothing; the play list always asks with index ≥
// start and with positions that only move forward.
//
// The play list, touched only by the audio thread (except `current`, which
// the game thread reads), keeps its entries sorted by start, equal starts
// in the order they were inserted, and mixes them block by block with
// saturation. Mixing allocates nothing, except once when a block larger
// than any before is asked for (the device always asks for its one size).
// An entry that leaves the list goes onto the retired list, which the game
// thread empties (collect()): it deletes the sampler and returns the entry
// to its pool, so the audio thread never waits on a pool's lock or on the
// heap.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/listlib.h"

class FixedAllocator;

class Sampler {
public:
    long start;   // stream position of the first value (even)
    long length;  // number of stream samples

    Sampler(long start, long length) : start(start), length(length) {}
    virtual ~Sampler() = default;
    virtual void sample(int32_t* mix, long index, long count) = 0;
};

// One entry of the play list. The entry owns its sampler.
struct PlayListSample {
    DLLNode_ node;  // first: a node pointer is the record pointer
    Sampler* sampler;
    long id;
    PlayListSample* retired_next;
};

class PlayList {
public:
    SimpleDLL entries;             // PlayListSample, sorted by sampler start
    std::atomic<long> current{0};  // stream samples mixed so far
    int capacity = 0;              // mix buffer size in values
    int32_t* mix = nullptr;        // the accumulation buffer
    FixedAllocator* pool;          // where entries come from and go back
    std::atomic<PlayListSample*> retired{nullptr};  // left the list; for collect()

    explicit PlayList(FixedAllocator* pool, int capacity = 8192);
    ~PlayList();  // deletes every entry's sampler; entries go back to the pool
    PlayList(const PlayList&) = delete;
    PlayList& operator=(const PlayList&) = delete;

    // Adds an entry at its place in start order, after those of equal start.
    void insert(PlayListSample* entry);
    // Removes the entry with this id at once (retiring it); false when
    // there is none (it finished already).
    bool terminate(long id);
    // The entry with this id, or null.
    PlayListSample* find(long id);
    // Deletes the samplers of retired entries and returns the entries to
    // the pool (the thread that allocates from the pool).
    void collect();
    // Mixes the next `count` stream samples into `out`.
    void fill_buffer(short* out, int count);

    long current_sample() const { return current.load(std::memory_order_acquire); }

private:
    void remove(PlayListSample* entry);
};
