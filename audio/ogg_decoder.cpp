// Ogg Vorbis decoding into the device's format: see ogg_decoder.h.
#include "audio/ogg_decoder.h"

#include <cstring>

namespace {

// Consecutive failed reads after which a stream counts as corrupt.
constexpr int kMaxFailedReads = 64;

// The most frames one byte of a file can give: a Vorbis packet of a byte
// or two may stand for half of the largest block (8,192 frames). A length
// claimed beyond bytes x this cannot be in the file.
constexpr int64_t kMaxFramesPerByte = 4096;

}  // namespace

OggDecoder::~OggDecoder() {
    if (open_) ov_clear(&vf_);  // closes the file too
}

OggDecoder::OpenResult OggDecoder::open(const char* path, int channels) {
    FILE* f = fopen(path, "rb");
    if (!f) return kMissing;
    if (ov_open(f, &vf_, nullptr, 0) < 0) {
        fclose(f);  // ov_open keeps the file only when it succeeds
        return kNotVorbis;
    }
    open_ = true;
    vorbis_info* info = ov_info(&vf_, -1);
    const ogg_int64_t total = ov_pcm_total(&vf_, -1);
    if (!info || info->channels < 1 || info->rate <= 0 || total < 0) return kNotVorbis;
    // Below the lowest rate one second of the file becomes more than 44
    // seconds of output: a header that says 1 Hz is damage, not a sound.
    if (info->rate < kMinRate || info->rate > kMaxRate) {
        return kBadRate;
    }
    rate_ = static_cast<int>(info->rate);
    file_channels_ = info->channels;
    raw_channels_ = info->channels;
    out_channels_ = channels == 1 ? 1 : (channels == 2 || file_channels_ > 1 ? 2 : 1);
    // The length comes from the last page's granule position, which a
    // damaged file may set to anything: no more than the bytes can hold.
    const ogg_int64_t bytes = ov_raw_total(&vf_, -1);
    const int64_t most = (bytes > 0 ? static_cast<int64_t>(bytes) : 0) * kMaxFramesPerByte;
    total_in_ = static_cast<long>(total < most ? total : most);
    total_out_ = static_cast<long>((static_cast<int64_t>(total_in_) * kOutputRate + rate_ - 1) / rate_);
    if (rate_ != kOutputRate) {
        resampler_ = std::make_unique<Resampler>(rate_, kOutputRate, out_channels_);
        if (!resampler_->ok()) return kNotVorbis;
    }
    return kOpened;
}

bool OggDecoder::refill() {
    if (eof_ || corrupt_) return false;
    int failures = 0;
    bool restarted = false;  // a loop went back to the start and found nothing yet
    for (;;) {
        int bitstream = 0;
        long got = ov_read(&vf_, reinterpret_cast<char*>(raw_), sizeof raw_, &bitstream);
        if (got == 0) {
            // The end of the file: a loop starts it again, unless a whole
            // pass gave nothing (nothing would ever come).
            if (looping_ && !restarted && ov_pcm_seek(&vf_, 0) == 0) {
                looped_ = true;
                restarted = true;
                continue;
            }
            eof_ = true;
            return false;
        }
        if (got == OV_EBADLINK || (got < 0 && ++failures >= kMaxFailedReads)) {
            corrupt_ = true;
            return false;
        }
        if (got < 0) continue;  // a hole in the data: decoding goes on after it
        vorbis_info* info = ov_info(&vf_, -1);
        raw_channels_ = info && info->channels > 0 ? info->channels : file_channels_;
        raw_frames_ = static_cast<int>(got / (2 * raw_channels_));
        raw_pos_ = 0;
        if (raw_frames_ > 0) return true;
    }
}

long OggDecoder::read(short* out, long frames) {
    if (!open_) return 0;
    return resampler_ ? read_converted(out, frames) : read_direct(out, frames);
}

long OggDecoder::read_direct(short* out, long frames) {
    long n = 0;
    const int c = out_channels_;
    // Frames pass through, mapped to the output channels.
    while (n < frames) {
        if (raw_pos_ >= raw_frames_ && !refill()) break;
        const int take = static_cast<int>((frames - n < raw_frames_ - raw_pos_) ? frames - n : raw_frames_ - raw_pos_);
        const short* v = raw_ + raw_pos_ * raw_channels_;
        short* o = out + n * c;
        if (c == raw_channels_) {
            memcpy(o, v, sizeof(short) * static_cast<size_t>(take * c));
        } else {
            for (int k = 0; k < take; ++k) {
                o[k * c] = v[k * raw_channels_];
                if (c == 2) o[k * c + 1] = v[k * raw_channels_ + (raw_channels_ > 1 ? 1 : 0)];
            }
        }
        raw_pos_ += take;
        n += take;
    }
    out_next_ += n;
    return n;
}

bool OggDecoder::convert_more() {
    conv_pos_ = conv_len_ = 0;
    if (drained_) return false;
    const int c = out_channels_;
    if (!input_done_ && in_pos_ >= in_len_) {
        // The next chunk of input frames, as floats at the 16-bit scale.
        in_len_ = in_pos_ = 0;
        while (in_len_ < kChunkFrames) {
            if (raw_pos_ >= raw_frames_ && !refill()) break;
            const short* v = raw_ + raw_pos_ * raw_channels_;
            ++raw_pos_;
            in_[in_len_ * c] = v[0];
            if (c == 2) in_[in_len_ * c + 1] = v[raw_channels_ > 1 ? 1 : 0];
            ++in_len_;
        }
        if (in_len_ == 0) input_done_ = true;
    }
    constexpr size_t kCapacity = sizeof conv_ / sizeof conv_[0] / 2;
    if (!input_done_) {
        size_t used = 0;
        const size_t got = resampler_->process(in_ + in_pos_ * c, static_cast<size_t>(in_len_ - in_pos_), &used,
                                               conv_, kCapacity);
        in_pos_ += static_cast<int>(used);
        if (used == 0 && got == 0) input_done_ = true;  // the converter failed: end the sound
        conv_len_ = static_cast<int>(got);
        return true;
    }
    conv_len_ = static_cast<int>(resampler_->finish(conv_, kCapacity));
    if (conv_len_ == 0) drained_ = true;
    return !drained_;
}

long OggDecoder::read_converted(short* out, long frames) {
    long n = 0;
    const int c = out_channels_;
    while (n < frames) {
        // One pass of a file gives exactly total_out_ frames.
        const bool one_pass = !looping_ && !looped_;
        if (one_pass && out_next_ >= total_out_) break;
        if (conv_pos_ < conv_len_) {
            long take = conv_len_ - conv_pos_;
            if (take > frames - n) take = frames - n;
            if (one_pass && take > total_out_ - out_next_) take = total_out_ - out_next_;
            const float* v = conv_ + conv_pos_ * c;
            short* o = out + n * c;
            for (long i = 0; i < take * c; ++i) {
                const float x = v[i] + (v[i] < 0 ? -0.5f : 0.5f);  // round to nearest
                o[i] = static_cast<short>(x >= 32767.0f ? 32767 : (x <= -32768.0f ? -32768 : static_cast<int>(x)));
            }
            conv_pos_ += static_cast<int>(take);
            n += take;
            out_next_ += take;
            continue;
        }
        if (convert_more()) continue;
        // The filter's tail is out: a clean end fills the last frames of
        // the file's length with silence.
        if (one_pass && !corrupt_) {
            while (n < frames && out_next_ < total_out_) {
                for (int ch = 0; ch < c; ++ch) out[n * c + ch] = 0;
                ++n;
                ++out_next_;
            }
        }
        break;
    }
    return n;
}
