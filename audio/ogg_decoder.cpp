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
    out_channels_ = channels == 1 ? 1 : 2;
    // The length comes from the last page's granule position, which a
    // damaged file may set to anything: no more than the bytes can hold.
    const ogg_int64_t bytes = ov_raw_total(&vf_, -1);
    const int64_t most = (bytes > 0 ? static_cast<int64_t>(bytes) : 0) * kMaxFramesPerByte;
    total_in_ = static_cast<long>(total < most ? total : most);
    total_out_ = static_cast<long>((static_cast<int64_t>(total_in_) * kOutputRate + rate_ - 1) / rate_);
    return kOpened;
}

bool OggDecoder::refill() {
    if (eof_ || corrupt_) return false;
    int failures = 0;
    for (;;) {
        int bitstream = 0;
        long got = ov_read(&vf_, reinterpret_cast<char*>(raw_), sizeof raw_, &bitstream);
        if (got == 0) {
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

void OggDecoder::input_ended(int64_t frames_in) {
    // Output ends with the frames there were, whatever length the file
    // claimed: a damaged header cannot make a long sound of a short file.
    if (input_ended_) return;
    input_ended_ = true;
    const long out = static_cast<long>((frames_in * kOutputRate + rate_ - 1) / rate_);
    if (out < total_out_) total_out_ = out;
}

bool OggDecoder::next_input(short* frame) {
    if (raw_pos_ >= raw_frames_ && !refill()) return false;
    const short* v = raw_ + raw_pos_ * raw_channels_;
    ++raw_pos_;
    frame[0] = v[0];
    if (out_channels_ == 2) frame[1] = raw_channels_ > 1 ? v[1] : v[0];
    return true;
}

long OggDecoder::read(short* out, long frames) {
    if (!open_) return 0;
    long n = 0;
    const int c = out_channels_;
    if (rate_ == kOutputRate) {
        // No resampling: frames pass through, mapped to the output channels.
        while (n < frames) {
            if (raw_pos_ >= raw_frames_ && !refill()) break;
            const int take =
                static_cast<int>((frames - n < raw_frames_ - raw_pos_) ? frames - n : raw_frames_ - raw_pos_);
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
    while (n < frames && out_next_ < total_out_) {
        const int64_t pos = static_cast<int64_t>(out_next_) * rate_;
        const long index = static_cast<long>(pos / kOutputRate);
        const int32_t frac = static_cast<int32_t>(pos % kOutputRate);
        if (a_index_ < 0) {
            // The first two frames; a file of one frame repeats it.
            if (!next_input(a_)) break;
            if (!next_input(b_)) {
                memcpy(b_, a_, sizeof a_);
                input_ended(1);
            }
            a_index_ = 0;
        }
        while (a_index_ < index) {
            memcpy(a_, b_, sizeof a_);
            // Past the last frame: hold it (a_index_ + 1 frames so far).
            if (!next_input(b_)) {
                memcpy(b_, a_, sizeof a_);
                input_ended(a_index_ + 2);
            }
            ++a_index_;
        }
        if (corrupt_ || out_next_ >= total_out_) break;
        for (int ch = 0; ch < c; ++ch)
            out[n * c + ch] =
                static_cast<short>(a_[ch] + (static_cast<int32_t>(b_[ch]) - a_[ch]) * frac / kOutputRate);
        ++n;
        ++out_next_;
    }
    return n;
}
