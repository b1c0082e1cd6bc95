// Streams decoded while they play: see ogg_sampler.h.
#include "audio/ogg_sampler.h"

#include <cstdlib>
#include <cstring>

OggSampler* OggSampler::open(const char* path, long start, float volume, OggDecoder::OpenResult* why) {
    auto decoder = std::make_unique<OggDecoder>();
    *why = decoder->open(path, 2);
    if (*why != OggDecoder::kOpened) return nullptr;
    return new OggSampler(std::move(decoder), path, start, volume);
}

OggSampler::OggSampler(std::unique_ptr<OggDecoder> d, const char* p, long start, float v)
    : Sampler(start, 2 * d->total_frames()),
      volume(v),
      decoder(std::move(d)),
      path(strdup(p)),
      block_pos(0),
      block_fill(0) {
    // The first block is decoded here, on the game thread, so that the
    // audio thread starts with data and a file that fails at once fails
    // before the sound is queued.
    next_block();
}

OggSampler::~OggSampler() { free(path); }

bool OggSampler::next_block() {
    block_pos += block_fill;
    block_fill = 0;
    if (failed) return false;
    const long frames = decoder->read(block, kBlockValues / 2);
    block_fill = static_cast<int>(frames * 2);
    if (frames == 0 && decoder->corrupt()) {
        // Stop this sound only; the rest of the mix goes on.
        fprintf(stderr, "WARNING: corrupt bitstream in %s; the stream stops\n", path);
        failed = true;
        length = block_pos;  // the play list removes the sampler at its next block
    }
    return block_fill > 0;
}

void OggSampler::sample(int32_t* mix, long index, long count) {
    const long end = (start + length < index + count) ? start + length : index + count;
    long rel = index - start;  // offset of mix[0] from the start
    const long rel_end = end - start;
    int32_t* m = mix;
    while (rel < rel_end) {
        if (rel >= block_pos + block_fill) {
            if (!next_block()) return;  // the rest is silence
            continue;
        }
        if (rel < block_pos) {  // never asked for in practice: positions only move forward
            m += block_pos - rel;
            rel = block_pos;
            continue;
        }
        const int off = static_cast<int>(rel - block_pos);
        const long avail = block_fill - off;
        const int k = static_cast<int>(rel_end - rel < avail ? rel_end - rel : avail);
        const short* b = block + off;
        if (volume == 1.0f) {
            for (int e = 0; e < k; ++e) m[e] += b[e];
        } else {
            for (int e = 0; e < k; ++e) m[e] += static_cast<int32_t>(volume * b[e]);
        }
        m += k;
        rel += k;
    }
}
