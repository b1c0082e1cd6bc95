// Picture decoding: every kind the engine ships decodes; other formats and
// damaged files are refused, before any decoder runs, with a message that
// names the file and the reason; pictures larger than the largest texture
// are refused naming both sizes. The damaged JPEGs here are the ones the
// decoder would read or write out of its tables on: under the sanitizer
// build a missing check fails the test with a report, not just a message.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>

#include "render/image.h"
#include "render/image_decode.h"
#include "render/image_samples.h"
#include "render/texture.h"
#include "support/gl_fixture.h"

using samples::Bytes;

namespace {

// Sets the picture size limit for one test and puts the old one back.
class MaxSize {
public:
    explicit MaxSize(int pixels) : saved_(image_max_size()) { image_set_max_size(pixels); }
    ~MaxSize() { image_set_max_size(saved_); }

private:
    int saved_;
};

unsigned be16(const Bytes& b, size_t at) { return unsigned(b[at]) << 8 | b[at + 1]; }

// Where the first segment with `marker` starts (at its 0xFF), looking only
// at the segments before the image data.
size_t segment(const Bytes& jpeg, unsigned marker) {
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == marker) return at;
        if (jpeg[at + 1] == 0xDA) break;
        at += 2 + be16(jpeg, at + 2);
    }
    ADD_FAILURE() << "no segment " << std::hex << marker;
    return 0;
}

// A Huffman table segment: class (0 DC, 1 AC), id, the number of codes of
// each length 1..16, and the symbols.
Bytes huffman_segment(int table_class, int id, const std::array<int, 16>& counts, const Bytes& symbols) {
    Bytes s = {0xFF, 0xC4, 0, 0, (unsigned char)(table_class << 4 | id)};
    for (int c : counts) s.push_back((unsigned char)c);
    s.insert(s.end(), symbols.begin(), symbols.end());
    s[2] = (unsigned char)((s.size() - 2) >> 8);
    s[3] = (unsigned char)((s.size() - 2) & 255);
    return s;
}

Bytes baseline() { return samples::bytes_of(samples::kJpegBaseline420, sizeof(samples::kJpegBaseline420)); }

// The baseline JPEG with `inserted` just before its scan, so the scan uses it.
Bytes before_scan(const Bytes& inserted) {
    Bytes b = baseline();
    b.insert(b.begin() + long(segment(b, 0xDA)), inserted.begin(), inserted.end());
    return b;
}

// The baseline JPEG with one byte of its frame header (offset from the
// segment's 0xFF) changed.
Bytes frame_byte(size_t offset, unsigned char value) {
    Bytes b = baseline();
    b[segment(b, 0xC0) + offset] = value;
    return b;
}

// The bytes of a string literal, zeros included, without its terminator.
template <size_t N>
Bytes text(const char (&s)[N]) {
    return Bytes(s, s + N - 1);
}

bool decode(const Bytes& b, DecodedImage* out, std::string* error) {
    char text[512] = "";
    const bool ok = image_decode_memory(b.data(), b.size(), "pic.png", out, text, sizeof(text));
    *error = text;
    return ok;
}

}  // namespace

TEST(ImageDecode, EveryShippedKindDecodesWithItsSizeAndChannels) {
    struct Expected {
        int w, h, channels;
    };
    const std::vector<std::pair<std::string, Bytes>> all = samples::all();
    // In the order of samples::all(); palettes become RGB, or RGBA with transparency.
    const Expected expected[] = {
        {8, 6, 1}, {8, 6, 2},  {8, 6, 3},   {8, 6, 4},   {9, 5, 1}, {7, 6, 4}, {5, 4, 4},
        {9, 9, 3}, {10, 7, 3}, {8, 6, 3},   {8, 6, 4},   {5, 3, 3}, {8, 6, 3}, {8, 6, 4},
        {8, 6, 1}, {4, 3, 3},  {16, 16, 3}, {16, 16, 3}, {8, 8, 1},
    };
    ASSERT_EQ(all.size(), std::size(expected));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].first);
        DecodedImage d{};
        std::string error;
        ASSERT_TRUE(decode(all[i].second, &d, &error)) << error;
        EXPECT_EQ(d.width, expected[i].w);
        EXPECT_EQ(d.height, expected[i].h);
        EXPECT_EQ(d.channels, expected[i].channels);
        image_pixels_free(d.pixels);
    }
}

// One picture stored both ways: the progressive decode is the same picture.
TEST(ImageDecode, ProgressiveAndBaselineJpegsOfOnePictureAgree) {
    DecodedImage a{}, b{};
    std::string error;
    ASSERT_TRUE(decode(baseline(), &a, &error)) << error;
    ASSERT_TRUE(decode(samples::bytes_of(samples::kJpegProgressive420, sizeof(samples::kJpegProgressive420)),
                       &b, &error))
        << error;
    long difference = 0;
    for (int i = 0; i < 16 * 16 * 3; ++i) difference += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    EXPECT_LT(difference / (16 * 16 * 3), 4) << "mean difference per sample";
    image_pixels_free(a.pixels);
    image_pixels_free(b.pixels);
}

TEST(ImageDecode, RefusedFilesNameTheFileAndTheReason) {
    MaxSize limit(64);
    Bytes scan_twice_65 = baseline();
    {
        // The scan and its data 65 times over: more scans than any real file has.
        const size_t scan = segment(scan_twice_65, 0xDA);
        const Bytes body(scan_twice_65.begin() + long(scan),
                         scan_twice_65.end() - 2);  // without the end marker
        for (int i = 0; i < 64; ++i) scan_twice_65.insert(scan_twice_65.end() - 2, body.begin(), body.end());
    }
    Bytes second_frame = baseline();
    {
        const size_t sof = segment(second_frame, 0xC0);
        const Bytes frame(second_frame.begin() + long(sof),
                          second_frame.begin() + long(sof + 2 + be16(second_frame, sof + 2)));
        second_frame = before_scan(frame);
    }
    Bytes no_tables = baseline();
    {
        // Every component of the scan asks for Huffman tables 3, never defined.
        const size_t sos = segment(no_tables, 0xDA);
        for (int c = 0; c < no_tables[sos + 4]; ++c) no_tables[sos + 6 + 2 * size_t(c)] = 0x33;
    }
    Bytes cut_png = samples::stb_png(8, 6, 3);
    cut_png.resize(cut_png.size() / 2);
    Bytes bmp_header = samples::stb_bmp(4, 4, 3);
    bmp_header[14] = 99;

    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;  // regular expression for what follows "failed to load pic.png: "
    };
    const Case cases[] = {
        {"a Radiance HDR file cut short, named .png", samples::truncated_hdr(),
         "unsupported image format \\(Radiance HDR\\)"},
        {"GIF", text("GIF89a\x02\0\x02\0\x80\0\0"), "unsupported image format \\(GIF\\)"},
        {"PNM", text("P6\n2 2\n255\n0123456789ab"), "unsupported image format \\(PNM\\)"},
        {"plain text", text("plain text, no picture"), "unsupported image format"},
        {"an empty file", Bytes(), "unsupported image format"},
        {"BMP with an unknown header size", bmp_header,
         "unsupported image format \\(BMP with an unknown header\\)"},
        {"PNG cut in its data", cut_png, "corrupt PNG \\(a chunk runs past the end of the file\\)"},
        // The decoder would make room for 2 GB before finding the file short.
        {"PNG data chunk claiming 2 GB",
         [] {
             Bytes b = samples::stb_png(8, 6, 3);
             b[33] = 0x7F;  // the first byte of the data chunk's length
             return b;
         }(),
         "corrupt PNG \\(a chunk runs past the end of the file\\)"},
        {"PNG without its end chunk",
         [] {
             Bytes b = samples::stb_png(8, 6, 3);
             b.resize(b.size() - 12);
             return b;
         }(),
         "corrupt PNG \\(the file ends before its end chunk\\)"},
        {"PNG of a colour type the decoder does not know",
         [] {
             Bytes b = samples::stb_png(8, 6, 3);
             b[25] = 5;  // colour type
             return b;
         }(),
         "bad ctype"},
        {"PNG wider than the largest texture", samples::stb_png(65, 2, 3),
         "65 x 2 pixels is larger than the largest texture, 64 x 64"},
        {"TGA taller than the largest texture", samples::stb_tga(3, 200, 3, false),
         "3 x 200 pixels is larger than the largest texture, 64 x 64"},
        {"JPEG wider than the largest texture", frame_byte(7, 0x7F),
         "32528 x 16 pixels is larger than the largest texture, 64 x 64"},
        // Valid codes, but 257 of them: the decoder writes past its 256-entry tables.
        {"JPEG Huffman table of 257 codes",
         before_scan(
             huffman_segment(0, 0, {0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 2}, Bytes(257, 0))),
         "corrupt JPEG \\(bad Huffman table\\)"},
        // A difference category the decoder would use to index its bit masks.
        {"JPEG DC category above 11", before_scan(huffman_segment(0, 0, {1}, {200})),
         "corrupt JPEG \\(bad Huffman table\\)"},
        {"JPEG codes that do not fit their lengths", before_scan(huffman_segment(1, 0, {3}, {1, 2, 3})),
         "corrupt JPEG \\(bad Huffman table\\)"},
        {"JPEG scan using undefined Huffman tables", no_tables,
         "corrupt JPEG \\(a Huffman table is missing\\)"},
        {"JPEG arithmetic coding", frame_byte(1, 0xC9), "unsupported JPEG \\(arithmetic coding\\)"},
        {"JPEG lossless coding", frame_byte(1, 0xC3),
         "unsupported JPEG \\(lossless or hierarchical coding\\)"},
        {"JPEG of 12-bit samples", frame_byte(4, 12), "unsupported JPEG \\(samples of other than 8 bits\\)"},
        // Luma 3 x 2 against chroma 2 x 1: no whole ratio.
        {"JPEG sampling factors 3 and 2",
         [] {
             Bytes b = frame_byte(11, 0x32);
             b[segment(b, 0xC0) + 14] = 0x21;
             return b;
         }(),
         "unsupported JPEG \\(sampling factors that are not whole ratios\\)"},
        {"JPEG second frame header", second_frame, "corrupt JPEG \\(a second frame header\\)"},
        {"JPEG of 65 scans", scan_twice_65, "corrupt JPEG \\(too many scans\\)"},
        {"JPEG cut before its image data",
         [] {
             Bytes b = baseline();
             b.resize(segment(b, 0xDA));
             return b;
         }(),
         "corrupt JPEG \\(no image data\\)"},
        {"JPEG cut inside a segment",
         [] {
             Bytes b = baseline();
             b.resize(segment(b, 0xC4) + 10);
             return b;
         }(),
         "corrupt JPEG \\(a segment is cut short\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedImage d{0, 0, 0, nullptr};
        std::string error;
        EXPECT_FALSE(decode(c.bytes, &d, &error));
        EXPECT_EQ(d.pixels, nullptr) << "a refused file leaves the result alone";
        EXPECT_TRUE(std::regex_match(error, std::regex(std::string("failed to load pic\\.png: ") + c.reason)))
            << error;
    }
}

TEST(ImageDecode, AFileThatCannotBeReadNamesTheSystemsReason) {
    char error[256];
    DecodedImage d{};
    EXPECT_FALSE(image_decode_file("/no/such/picture.png", &d, error, sizeof(error)));
    EXPECT_STREQ(error, "failed to load /no/such/picture.png: No such file or directory");
}

// With GL running, the limit is the implementation's largest texture: one
// pixel more is refused naming both sizes, the largest itself loads.
TEST_F(GLTest, PicturesUpToTheLargestTextureLoadAndLargerOnesAreRefused) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_GT(largest, 0);
    EXPECT_EQ(image_max_size(), largest);
    const std::string path = ::testing::TempDir() + "wide.png";
    for (int w : {largest, largest + 1}) {
        SCOPED_TRACE(w);
        const Bytes png = samples::stb_png(w, 1, 3);
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(png.data(), 1, png.size(), f);
        fclose(f);
        char error[256] = "";
        ::testing::internal::CaptureStderr();  // an upload logs a line
        ImageResource_* image = image_try_load(path.c_str(), error, sizeof(error));
        ::testing::internal::GetCapturedStderr();
        if (w == largest) {
            ASSERT_NE(image, nullptr) << error;
            EXPECT_EQ(image->width, largest);
            EXPECT_TRUE(glIsTexture(image->texture->id));
            image_free(image);
        } else {
            EXPECT_EQ(image, nullptr);
            const std::string n = std::to_string(largest);
            EXPECT_EQ(std::string(error), "failed to load " + path + ": " + std::to_string(w) +
                                              " x 1 pixels is larger "
                                              "than the largest texture, " +
                                              n + " x " + n);
        }
    }
}
