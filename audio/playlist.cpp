// Samplers and the play list: see playlist.h.
#include "audio/playlist.h"

#include <cstdlib>
#include <cstring>

#include "core/fail.h"
#include "core/memlib.h"

namespace {

// Never destroyed: the audio thread frees samplers, and it may still run
// while the process exits (a script's os.exit) and destroys its statics.
FixedAllocator& buffer_sampler_pool() {
    static FixedAllocator& pool = *new FixedAllocator(sizeof(BufferSampler), 128, "buffer_sampler_allocator");
    return pool;
}

}  // namespace

void* BufferSampler::operator new(size_t) { return buffer_sampler_pool().alloc(); }
void BufferSampler::operator delete(void* p) { buffer_sampler_pool().free(p); }

void BufferSampler::sample(int32_t* mix, long index, long count) {
    const long end = (start + length < index + count) ? start + length : index + count;
    long p = index;  // stream position; mix[p - index]
    if (p >= end) return;
    // A block edge that falls between the two values of a frame.
    if ((p - start) & 1) {
        mix[p - index] += data[(p - start) >> 1];
        ++p;
    }
    const short* d = data + ((p - start) >> 1);
    int32_t* m = mix + (p - index);
    const long frames = (end - p) >> 1;
    for (long k = 0; k < frames; ++k) {
        const int32_t v = d[k];
        m[2 * k] += v;
        m[2 * k + 1] += v;
    }
    p += 2 * frames;
    if (p < end) mix[p - index] += d[frames];  // a left value whose right is past the end
}

PlayList::PlayList(FixedAllocator* pool, int capacity) : pool(pool) {
    this->capacity = capacity;
    mix = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(capacity)));
    if (!mix) fail_exit("out of memory for the mix buffer");
}

PlayList::~PlayList() {
    while (entries.head) remove(reinterpret_cast<PlayListSample*>(entries.head));
    free(mix);
}

void PlayList::remove(PlayListSample* entry) {
    entries.remove_node(&entry->node);
    delete entry->sampler;
    pool->free(entry);
}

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
    for (DLLNode_* n = entries.head; n; n = n->next) {
        PlayListSample* e = reinterpret_cast<PlayListSample*>(n);
        if (e->id == id) {
            remove(e);
            return true;
        }
    }
    return false;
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
    memset(mix, 0, sizeof(int32_t) * static_cast<size_t>(count));
    for (DLLNode_* n = entries.head; n; n = n->next) {
        Sampler* s = reinterpret_cast<PlayListSample*>(n)->sampler;
        if (s->start >= t1) break;  // sorted: every later entry starts later still
        if (s->start > t0)
            s->sample(mix + (s->start - t0), s->start, t1 - s->start);
        else
            s->sample(mix, t0, count);
    }
    for (int i = 0; i < count; ++i) {
        const int32_t v = mix[i];
        out[i] = static_cast<short>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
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
