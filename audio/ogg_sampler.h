// OggSampler: a stream (music) decoded while it plays, on the audio thread,
// one block at a time as the mixer needs it. Streams play in stereo at
// 44,100 Hz whatever the file holds (ogg_decoder.h converts).
//
// The sampler remembers which stream positions its block holds, so a mix
// request may begin anywhere: inside the block, at its end, or past it
// (whole blocks are then decoded and dropped to catch up).
#pragma once

#include <memory>

#include "audio/ogg_decoder.h"
#include "audio/playlist.h"

class OggSampler : public Sampler {
public:
    static constexpr int kBlockValues = 4096;

    float volume;
    std::unique_ptr<OggDecoder> decoder;
    char* path;      // for the warning about a corrupt stream; owned
    long block_pos;  // offset from start of block[0]
    int block_fill;  // values in block
    bool failed = false;
    short block[kBlockValues];

    // Opens the file on the calling thread; null with *why set when it
    // cannot be decoded (no file at all, or not Ogg Vorbis).
    static OggSampler* open(const char* path, long start, float volume, OggDecoder::OpenResult* why);
    ~OggSampler() override;
    void sample(int32_t* mix, long index, long count) override;

private:
    OggSampler(std::unique_ptr<OggDecoder> decoder, const char* path, long start, float volume);
    bool next_block();  // false at the end of the file or on a corrupt stream
};
