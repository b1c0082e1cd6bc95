// Ogg Vorbis decoding (Tremor, integer-only) into the device's format.
//
// An OggDecoder reads one file and hands out frames of 16-bit values at
// 44,100 Hz with one channel (the file's first), two (a mono file on both
// sides; a file of more channels gives its first two) or as many as the
// file has, at most two (sound effects keep a stereo file stereo). A file
// of another rate is converted while it is decoded by a band-limited
// resampler (resampler.h) and keeps every frame: N frames at rate R become
// ceil(N × 44100 / R) frames, the filter's tail cut or padded to that.
//
// A looping decoder goes back to the file's start at its end and carries
// on without a gap (through the same resampler, so a converted file loops
// as if it were repeated end to end); read() then never ends on its own.
//
// Errors are values, never exits: open() says why a file cannot be
// decoded (a rate outside kMinRate ... kMaxRate included), and read()
// reports a corrupt stream through corrupt(). A damaged file never makes
// more output than the frames it really holds: its claimed length is
// capped by its size, and output stops where the decoded frames end.
#pragma once

#include <cstdint>
#include <cstdio>

#include <memory>

#include <tremor/ivorbisfile.h>

#include "audio/resampler.h"

class OggDecoder {
public:
    static constexpr long kOutputRate = 44100;

    // The sampling rates a file may have: anything outside is refused.
    static constexpr long kMinRate = 1000;
    static constexpr long kMaxRate = 768000;

    enum OpenResult { kOpened, kMissing, kNotVorbis, kBadRate };

    OggDecoder() = default;
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    // Opens `path` for output of `channels` channels: 1, 2, or 0 for the
    // file's own count (at most 2).
    OpenResult open(const char* path, int channels);
    // At the end of the file, start again from its beginning (or not).
    void set_looping(bool looping) { looping_ = looping; }
    bool looping() const { return looping_; }

    // Up to `frames` output frames into `out` (frames × channels values);
    // fewer only at the end of the file or on a corrupt stream; 0 then.
    long read(short* out, long frames);

    int file_rate() const { return rate_; }
    int file_channels() const { return file_channels_; }
    int channels() const { return out_channels_; }
    // Output frames the whole file gives, as far as its header and size
    // tell; the frames read() hands out may end sooner (a damaged file
    // claims more than it holds) but never go past it.
    long total_frames() const { return total_out_; }
    // Output frames handed out so far, over every pass of a loop.
    long frames_read() const { return out_next_; }
    // True once the file has been started again at least once.
    bool has_looped() const { return looped_; }
    // True once the decoder met a stream it cannot go on with.
    bool corrupt() const { return corrupt_; }

private:
    OggVorbis_File vf_{};
    bool open_ = false;
    int rate_ = 0;
    int file_channels_ = 0;
    int out_channels_ = 0;
    long total_in_ = 0;   // input frames of the file
    long total_out_ = 0;  // output frames of the file
    long out_next_ = 0;   // output frames handed out so far
    bool corrupt_ = false;
    bool eof_ = false;
    bool looping_ = false;
    bool looped_ = false;

    // The decoded chunk: raw interleaved values of the file's channels.
    short raw_[4096];
    int raw_frames_ = 0;
    int raw_pos_ = 0;
    int raw_channels_ = 0;

    // Rate conversion (files at other rates): input frames wait in in_,
    // converted frames in conv_ until read() hands them out.
    static constexpr int kChunkFrames = 1024;
    std::unique_ptr<Resampler> resampler_;
    float in_[kChunkFrames * 2];
    int in_len_ = 0, in_pos_ = 0;
    float conv_[kChunkFrames * 2 * 2];
    int conv_len_ = 0, conv_pos_ = 0;
    bool input_done_ = false;  // the file's last frame has gone into the resampler
    bool drained_ = false;     // and the filter's tail has come out

    bool refill();  // decodes the next chunk; false at the end or when corrupt
    long read_direct(short* out, long frames);
    long read_converted(short* out, long frames);
    bool convert_more();  // false once nothing more will come out
};
