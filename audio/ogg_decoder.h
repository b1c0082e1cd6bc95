// Ogg Vorbis decoding (Tremor, integer-only) into the device's format.
//
// An OggDecoder reads one file and hands out frames of 16-bit values at
// 44,100 Hz with one channel (sound effects: the file's first channel) or
// two (streams: a mono file on both sides; a file of more channels gives
// its first two). A file of another rate is resampled while it is decoded,
// by linear interpolation between neighbouring frames, and keeps every
// frame: N frames at rate R become ceil(N × 44100 / R) frames.
//
// Errors are values, never exits: open() says why a file cannot be
// decoded (a rate outside kMinRate ... kMaxRate included), and read()
// reports a corrupt stream through corrupt(). A damaged file never makes
// more output than the frames it really holds: its claimed length is
// capped by its size, and output stops where the decoded frames end.
#pragma once

#include <cstdint>
#include <cstdio>

#include <tremor/ivorbisfile.h>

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

    // Opens `path` for output of `channels` (1 or 2) channels.
    OpenResult open(const char* path, int channels);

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
    bool input_ended_ = false;  // the last input frame has been read

    // The decoded chunk: raw interleaved values of the file's channels.
    short raw_[4096];
    int raw_frames_ = 0;
    int raw_pos_ = 0;
    int raw_channels_ = 0;

    // Resampling: output frame j lies at input position j × rate / 44100,
    // between input frames a_index (a_) and a_index + 1 (b_).
    short a_[2] = {0, 0};
    short b_[2] = {0, 0};
    long a_index_ = -1;

    bool next_input(short* frame);  // the next input frame, mapped to the output channels
    bool refill();                  // decodes the next chunk; false at the end or when corrupt
    void input_ended(int64_t frames_in);  // the file held `frames_in` frames: output ends there
};
