// Samplers and the play list: see playlist.h.
#include "audio/playlist.h"

#include <cstdlib>
#include <cstring>

#include "core/fail.h"
#include "core/memlib.h"

// The mix buffer is allocated here at `capacity` values, so fill_buffer allocates nothing for
// blocks up to that size; running out of memory ends the process through fail_exit.
PlayList::PlayList(FixedAllocator* pool, int capacity) : pool(pool) {
    this->capacity = capacity;
    mix = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(capacity)));
    if (!mix) fail_exit("out of memory for the mix buffer");
}

// Each listed entry is retired first, so the single collect() after the loop deletes both these
// and any entries retired before.
PlayList::~PlayList() {
    while (entries.head) remove(reinterpret_cast<PlayListSample*>(entries.head));
    collect();
    free(mix);
}

void PlayList::remove(PlayListSample* entry) {
    entries.remove_node(&entry->node);
    // Lock-free push onto the retired stack: on a failed exchange `head` is reloaded and
    // retired_next is set again. The release order makes retired_next visible to collect()'s
    // acquire exchange.
    PlayListSample* head = retired.load(std::memory_order_relaxed);
    do entry->retired_next = head;
    while (!retired.compare_exchange_weak(head, entry, std::memory_order_release, std::memory_order_relaxed));
}

void PlayList::collect() {
    // The whole stack is taken in one exchange; entries retired while this loop runs wait for the
    // next collect().
    PlayListSample* e = retired.exchange(nullptr, std::memory_order_acquire);
    while (e) {
        PlayListSample* next = e->retired_next;
        delete e->sampler;
        pool->free(e);
        e = next;
    }
}

PlayListSample* PlayList::find(long id) {
    for (DLLNode_* n = entries.head; n; n = n->next)
        if (reinterpret_cast<PlayListSample*>(n)->id == id) return reinterpret_cast<PlayListSample*>(n);
    return nullptr;
}

// The strict comparison keeps equal starts in insertion order: with starts 0, 100, 100, 200, a new
// entry at 100 goes before 200.
void PlayList::insert(PlayListSample* entry) {
    const long s = entry->sampler->start;
    for (DLLNode_* n = entries.head; n; n = n->next) {
        if (reinterpret_cast<PlayListSample*>(n)->sampler->start > s) {
            entries.insert_before(n, &entry->node);
            return;
        }
    }
    entries.add_tail_node(&entry->node);
}

bool PlayList::terminate(long id) {
    PlayListSample* e = find(id);
    if (e) remove(e);
    return e != nullptr;
}

void PlayList::fill_buffer(short* out, int count) {
    if (count <= 0) return;
    const long t0 = current.load(std::memory_order_relaxed);
    const long t1 = t0 + count;
    if (count > capacity) {
        // Grows once to the largest block asked for; never shrinks.
        int32_t* bigger = static_cast<int32_t*>(realloc(mix, sizeof(int32_t) * static_cast<size_t>(count)));
        if (!bigger) fail_exit("out of memory for the mix buffer");
        mix = bigger;
        capacity = count;
    }
    // Samplers add into mix, so it must start at zero.
    memset(mix, 0, sizeof(int32_t) * static_cast<size_t>(count));
    for (DLLNode_* n = entries.head; n; n = n->next) {
        Sampler* s = reinterpret_cast<PlayListSample*>(n)->sampler;
        if (s->start >= t1) break;  // sorted: every later entry starts later still
        // A sampler starting inside the block writes from its own offset: with t0 = 8192, t1 =
        // 16384 and start = 8200 it gets mix + 8, index 8200 and count 8184.
        if (s->start > t0)
            s->sample(mix + (s->start - t0), s->start, t1 - s->start);
        else
            s->sample(mix, t0, count);
    }
    for (int i = 0; i < count; ++i) {
        const int32_t v = mix[i];
        // Saturation: a sum of 40000 becomes 32767, and -40000 becomes -32768.
        out[i] = static_cast<short>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
    // Stored after the block is written; the release pairs with the acquire in current_sample().
    current.store(t1, std::memory_order_release);
    // Entries that ended before this block's end. One ending exactly at
    // the block's end stays for one more block (it then adds nothing).
    for (DLLNode_* n = entries.head; n;) {
        DLLNode_* next = n->next;
        PlayListSample* e = reinterpret_cast<PlayListSample*>(n);
        if (e->sampler->start + e->sampler->length < t1) remove(e);
        n = next;
    }
}
