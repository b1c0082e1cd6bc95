// Picture decoding: the engine's own checks in front of stb_image, which is
// compiled into this file with only the formats the engine ships.
//
// The decoder is fast and small but trusts its input more than a game
// engine can: fed other formats it can loop forever (a truncated Radiance
// HDR file), and fed a damaged JPEG it reads and writes past its tables.
// So the first bytes choose the decoder, a PNG's chunks and a JPEG's
// segments are checked here before the decoder parses them, and a
// picture's size is checked before any pixel memory is taken.
#include "render/image_decode.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Built here alone and with static linkage, apart from the system's stb
// library that the data tools link.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO  // files are read and checked here, then decoded from memory
#define STBI_NO_LINEAR
// Decoder memory starts zeroed, so a picture whose data runs short shows
// zeros, never bytes of an earlier allocation.
#define STBI_MALLOC(size) calloc(1, size)
#define STBI_REALLOC(p, size) realloc(p, size)
#define STBI_FREE(p) free(p)
// For a PNG whose first data chunk is empty the decoder copies zero bytes to
// a null pointer: harmless, but undefined, and sanitizer builds stop on it.
static void* stbi_memcpy(void* to, const void* from, size_t n) { return n ? memcpy(to, from, n) : to; }
#define memcpy stbi_memcpy
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop
#undef memcpy

namespace {

std::atomic<int> g_max_size{8192};

unsigned be16(const unsigned char* p) { return unsigned(p[0]) << 8 | p[1]; }
unsigned le16(const unsigned char* p) { return unsigned(p[1]) << 8 | p[0]; }
unsigned le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

bool starts_with(const unsigned char* bytes, size_t size, const char* signature, size_t length) {
    return size >= length && memcmp(bytes, signature, length) == 0;
}

// Formats told by their first bytes only to be refused by name.
struct RefusedFormat {
    const char* signature;
    size_t length;
    const char* reason;
};
const RefusedFormat kRefused[] = {
    {"GIF87a", 6, "unsupported image format (GIF)"},
    {"GIF89a", 6, "unsupported image format (GIF)"},
    {"#?RADIANCE", 10, "unsupported image format (Radiance HDR)"},
    {"#?RGBE", 6, "unsupported image format (Radiance HDR)"},
    {"8BPS", 4, "unsupported image format (PSD)"},
    {"\x53\x80\xF6\x34", 4, "unsupported image format (Softimage PIC)"},
    {"qoif", 4, "unsupported image format (QOI)"},
    {"DDS ", 4, "unsupported image format (DDS)"},
    {"\xABKTX", 4, "unsupported image format (KTX)"},
    {"II*\0", 4, "unsupported image format (TIFF)"},
    {"MM\0*", 4, "unsupported image format (TIFF)"},
    {"\0\0\1\0", 4, "unsupported image format (ICO)"},
};

// TGA has no signature: its 18-byte header must describe an image the
// decoder takes (the same test the decoder itself makes).
bool is_tga(const unsigned char* b, size_t size) {
    if (size < 18) return false;
    const unsigned colormap = b[1], type = b[2];
    const unsigned width = le16(b + 12), height = le16(b + 14), bits = b[16];
    if (colormap > 1) return false;
    if (colormap == 1) {
        if (type != 1 && type != 9) return false;
        const unsigned entry_bits = b[7];
        if (entry_bits != 8 && entry_bits != 15 && entry_bits != 16 && entry_bits != 24 && entry_bits != 32)
            return false;
        if (bits != 8 && bits != 16) return false;
    } else if (type != 2 && type != 3 && type != 10 && type != 11) {
        return false;
    }
    if (width < 1 || height < 1) return false;
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// ---- PNG chunks --------------------------------------------------------------

unsigned be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }

// Walks the chunks of a PNG file up to its end chunk. The decoder makes room
// for a chunk's data before reading it, so a damaged length would have it
// take gigabytes for a file of a few hundred bytes: every chunk must lie
// inside the file. Returns null when it does, else the reason.
const char* png_check(const unsigned char* b, size_t n) {
    size_t pos = 8;  // after the signature
    while (n - pos >= 12) {
        const size_t length = be32(b + pos);
        if (length > n - pos - 12) return "corrupt PNG (a chunk runs past the end of the file)";
        if (memcmp(b + pos + 4, "IEND", 4) == 0) return nullptr;
        pos += 12 + length;
    }
    return "corrupt PNG (the file ends before its end chunk)";
}

// ---- JPEG segments ---------------------------------------------------------

// Walks every marker segment of a JPEG file and refuses what the decoder
// does not handle safely:
//  - frames other than 8-bit baseline, extended or progressive Huffman
//    coding with 1, 3 or 4 components (the decoder takes no others);
//  - sampling factors outside 1..4 or not dividing the largest ones (the
//    decoder's upsampling then reads past its rows);
//  - Huffman tables with more than 256 codes or codes that do not fit
//    their lengths (the decoder writes past its tables), and DC tables
//    with a difference category above 11 (the decoder indexes its bit
//    masks with it; 8-bit samples never need more);
//  - a scan that uses a Huffman or quantisation table not yet defined (the
//    decoder would use whatever its table memory holds);
//  - more than kMaxScans scans.
// The decoder finds segments the same way: bytes between segments are
// skipped up to the next 0xFF, and entropy-coded data ends at the first
// 0xFF followed by a byte other than 0x00, a restart number or 0xFF.
// Returns null when the file may be decoded, else the reason; sets the
// frame's size.
const int kMaxScans = 64;

const char* jpeg_check(const unsigned char* b, size_t n, int* width, int* height) {
    struct Component {
        unsigned id, h, v, tq;
    };
    Component frame[4] = {};
    unsigned components = 0;
    bool have_frame = false, progressive = false;
    bool dc_defined[4] = {}, ac_defined[4] = {}, q_defined[4] = {};
    int scans = 0;

    size_t pos = 2;  // after the start-of-image marker
    for (;;) {
        while (pos < n && b[pos] != 0xFF) ++pos;
        while (pos < n && b[pos] == 0xFF) ++pos;
        if (pos >= n) break;
        const unsigned marker = b[pos++];
        if (marker == 0xD9) break;  // end of image
        // Markers without a segment; the decoder refuses those it does not expect.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (n - pos < 2) return "corrupt JPEG (a segment is cut short)";
        const size_t length = be16(b + pos);
        if (length < 2 || length > n - pos) return "corrupt JPEG (a segment is cut short)";
        const unsigned char* s = b + pos + 2;
        const size_t size = length - 2;
        pos += length;

        switch (marker) {
            case 0xC0:    // baseline
            case 0xC1:    // extended sequential
            case 0xC2: {  // progressive
                if (have_frame) return "corrupt JPEG (a second frame header)";
                if (size < 6) return "corrupt JPEG (bad frame header)";
                if (s[0] != 8) return "unsupported JPEG (samples of other than 8 bits)";
                *height = int(be16(s + 1));
                *width = int(be16(s + 3));
                components = s[5];
                if (*width == 0 || *height == 0) return "corrupt JPEG (no width or height)";
                if (components != 1 && components != 3 && components != 4)
                    return "unsupported JPEG (a component count other than 1, 3 or 4)";
                if (size != 6 + 3 * size_t(components)) return "corrupt JPEG (bad frame header)";
                unsigned h_max = 1, v_max = 1;
                for (unsigned i = 0; i < components; ++i) {
                    const unsigned char* c = s + 6 + 3 * i;
                    frame[i] = Component{c[0], unsigned(c[1] >> 4), unsigned(c[1] & 15), c[2]};
                    if (frame[i].h < 1 || frame[i].h > 4 || frame[i].v < 1 || frame[i].v > 4)
                        return "corrupt JPEG (bad sampling factors)";
                    if (frame[i].tq > 3) return "corrupt JPEG (bad quantisation table number)";
                    h_max = std::max(h_max, frame[i].h);
                    v_max = std::max(v_max, frame[i].v);
                }
                for (unsigned i = 0; i < components; ++i)
                    if (h_max % frame[i].h != 0 || v_max % frame[i].v != 0)
                        return "unsupported JPEG (sampling factors that are not whole ratios)";
                have_frame = true;
                progressive = marker == 0xC2;
                break;
            }
            case 0xC3:
            case 0xC5:
            case 0xC6:
            case 0xC7:
                return "unsupported JPEG (lossless or hierarchical coding)";
            case 0xC8:
            case 0xC9:
            case 0xCA:
            case 0xCB:
            case 0xCC:
            case 0xCD:
            case 0xCE:
            case 0xCF:
                return "unsupported JPEG (arithmetic coding)";
            case 0xC4: {  // Huffman tables
                size_t at = 0;
                while (at < size) {
                    if (size - at < 17) return "corrupt JPEG (bad Huffman table)";
                    const unsigned table_class = s[at] >> 4, id = s[at] & 15;
                    if (table_class > 1 || id > 3) return "corrupt JPEG (bad Huffman table)";
                    size_t codes = 0;
                    unsigned long next_code = 0;  // canonical code assignment
                    for (int bits = 1; bits <= 16; ++bits) {
                        codes += s[at + size_t(bits)];
                        next_code += s[at + size_t(bits)];
                        if (next_code > (1ul << bits)) return "corrupt JPEG (bad Huffman table)";
                        next_code <<= 1;
                    }
                    if (codes > 256 || codes > size - at - 17) return "corrupt JPEG (bad Huffman table)";
                    if (table_class == 0)
                        for (size_t k = 0; k < codes; ++k)
                            if (s[at + 17 + k] > 11) return "corrupt JPEG (bad Huffman table)";
                    (table_class == 0 ? dc_defined : ac_defined)[id] = true;
                    at += 17 + codes;
                }
                break;
            }
            case 0xDB: {  // quantisation tables
                size_t at = 0;
                while (at < size) {
                    const unsigned precision = s[at] >> 4, id = s[at] & 15;
                    if (precision > 1 || id > 3) return "corrupt JPEG (bad quantisation table)";
                    const size_t table = precision ? 129 : 65;
                    if (size - at < table) return "corrupt JPEG (bad quantisation table)";
                    q_defined[id] = true;
                    at += table;
                }
                break;
            }
            case 0xDA: {  // start of scan
                if (!have_frame) return "corrupt JPEG (image data before the frame header)";
                if (size < 1) return "corrupt JPEG (bad scan header)";
                const unsigned count = s[0];
                if (count < 1 || count > components || size != 4 + 2 * size_t(count))
                    return "corrupt JPEG (bad scan header)";
                const unsigned spectral_start = s[1 + 2 * count];
                const unsigned approximation_high = s[3 + 2 * count] >> 4;
                for (unsigned i = 0; i < count; ++i) {
                    const unsigned id = s[1 + 2 * i];
                    const unsigned dc = s[2 + 2 * i] >> 4, ac = s[2 + 2 * i] & 15;
                    const Component* c = nullptr;
                    for (unsigned k = 0; k < components; ++k)
                        if (frame[k].id == id) c = &frame[k];
                    if (!c) return "corrupt JPEG (a scan names an unknown component)";
                    if (!q_defined[c->tq]) return "corrupt JPEG (a quantisation table is missing)";
                    if (dc > 3 || ac > 3) return "corrupt JPEG (bad scan header)";
                    // Which tables the decoder reads: both in a sequential
                    // scan; in a progressive one, DC in a first DC scan and
                    // AC in every AC scan.
                    const bool uses_dc = !progressive || (spectral_start == 0 && approximation_high == 0);
                    const bool uses_ac = !progressive || spectral_start != 0;
                    if ((uses_dc && !dc_defined[dc]) || (uses_ac && !ac_defined[ac]))
                        return "corrupt JPEG (a Huffman table is missing)";
                }
                // A progressive file has about ten scans; each scan is a pass
                // over the whole picture, so thousands would make a tiny
                // file take minutes.
                if (++scans > kMaxScans) return "corrupt JPEG (too many scans)";
                // Skip the entropy-coded data up to the next marker.
                while (pos + 1 < n) {
                    const unsigned next = b[pos + 1];
                    if (b[pos] == 0xFF && next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
                        break;
                    ++pos;
                }
                break;
            }
            default:
                break;  // application data, comments, restart interval, ...
        }
    }
    if (!have_frame) return "corrupt JPEG (no frame header)";
    if (scans == 0) return "corrupt JPEG (no image data)";
    return nullptr;
}

// Writes "failed to load <path>: <reason>" and returns false. The decoder
// puts bytes of the file into some reasons (a PNG chunk's name), so bytes
// that are not printable show as '?', and an empty reason gets one.
bool fail(char* error, size_t error_size, const char* path, const char* reason) {
    char printable[128] = "";
    if (reason) {
        size_t n = 0;
        for (; reason[n] && n + 1 < sizeof(printable); ++n)
            printable[n] = (reason[n] >= 0x20 && reason[n] < 0x7F) ? reason[n] : '?';
        printable[n] = 0;
    }
    if (!printable[0]) snprintf(printable, sizeof(printable), "%s", "damaged picture data");
    if (error && error_size) snprintf(error, error_size, "failed to load %s: %s", path, printable);
    return false;
}

// The largest file worth reading for a picture of at most `max` x `max`
// pixels: four bytes a pixel uncompressed, and room for headers.
size_t largest_file(int max) { return size_t(max) * size_t(max) * 4 + (size_t(16) << 20); }

}  // namespace

void image_set_max_size(int pixels) { g_max_size.store(pixels > 0 ? pixels : 1); }

int image_max_size() { return g_max_size.load(); }

ImageFormat image_format_of(const unsigned char* b, size_t size, const char** refusal) {
    const char* reason = "unsupported image format";
    if (starts_with(b, size, "\x89PNG\r\n\x1A\n", 8)) return IMAGE_FORMAT_PNG;
    if (starts_with(b, size, "\xFF\xD8\xFF", 3)) return IMAGE_FORMAT_JPEG;
    if (starts_with(b, size, "BM", 2)) {
        // The decoder knows these information header sizes.
        const unsigned header = size >= 18 ? le32(b + 14) : 0;
        if (header == 12 || header == 40 || header == 56 || header == 108 || header == 124)
            return IMAGE_FORMAT_BMP;
        reason = "unsupported image format (BMP with an unknown header)";
    } else if (size >= 3 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7' &&
               (b[2] == ' ' || b[2] == '\t' || b[2] == '\n' || b[2] == '\r')) {
        reason = "unsupported image format (PNM)";
    } else if (size >= 12 && memcmp(b, "RIFF", 4) == 0 && memcmp(b + 8, "WEBP", 4) == 0) {
        reason = "unsupported image format (WebP)";
    } else {
        const RefusedFormat* known = nullptr;
        for (const RefusedFormat& r : kRefused)
            if (starts_with(b, size, r.signature, r.length)) known = &r;
        if (known)
            reason = known->reason;
        else if (is_tga(b, size))
            return IMAGE_FORMAT_TGA;
    }
    if (refusal) *refusal = reason;
    return IMAGE_FORMAT_NONE;
}

bool image_decode_memory(const unsigned char* bytes, size_t size, const char* path, DecodedImage* out,
                         char* error, size_t error_size) {
    const char* reason = nullptr;
    const ImageFormat format = image_format_of(bytes, size, &reason);
    if (format == IMAGE_FORMAT_NONE) return fail(error, error_size, path, reason);
    if (size > size_t(INT_MAX)) return fail(error, error_size, path, "file too large");
    const int length = int(size);

    // The size first: nothing is decoded for a picture that cannot be a texture.
    int width = 0, height = 0, channels = 0;
    if (format == IMAGE_FORMAT_PNG && (reason = png_check(bytes, size)) != nullptr)
        return fail(error, error_size, path, reason);
    if (format == IMAGE_FORMAT_JPEG) {
        reason = jpeg_check(bytes, size, &width, &height);
        if (reason) return fail(error, error_size, path, reason);
    } else {
        // The header reader of the format itself, so that its reason is the one reported.
        stbi__context context;
        stbi__start_mem(&context, bytes, length);
        const int read = format == IMAGE_FORMAT_PNG   ? stbi__png_info(&context, &width, &height, &channels)
                         : format == IMAGE_FORMAT_BMP ? stbi__bmp_info(&context, &width, &height, &channels)
                                                      : stbi__tga_info(&context, &width, &height, &channels);
        if (!read) return fail(error, error_size, path, stbi_failure_reason());
    }
    const int max = image_max_size();
    if (width <= 0 || height <= 0) return fail(error, error_size, path, "the picture has no pixels");
    if (width > max || height > max) {
        char text[160];
        snprintf(text, sizeof(text), "%d x %d pixels is larger than the largest texture, %d x %d", width,
                 height, max, max);
        return fail(error, error_size, path, text);
    }

    int w = 0, h = 0;
    unsigned char* pixels = stbi_load_from_memory(bytes, length, &w, &h, &channels, 0);
    if (!pixels) return fail(error, error_size, path, stbi_failure_reason());
    if (w != width || h != height || channels < 1 || channels > 4) {
        stbi_image_free(pixels);
        return fail(error, error_size, path, "the decoder disagrees with the file's header");
    }
    *out = DecodedImage{w, h, channels, pixels};
    return true;
}

bool image_decode_file(const char* path, DecodedImage* out, char* error, size_t error_size) {
    FILE* file = fopen(path, "rb");
    if (!file) return fail(error, error_size, path, strerror(errno));
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        fclose(file);
        return fail(error, error_size, path, "not a file");
    }
    std::vector<unsigned char> bytes;
    bool read = fseek(file, 0, SEEK_END) == 0;
    const long end = read ? ftell(file) : -1;
    if (end < 0 || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return fail(error, error_size, path, "cannot read the file");
    }
    if (size_t(end) > largest_file(image_max_size())) {
        fclose(file);
        return fail(error, error_size, path, "the file is too large for a picture");
    }
    bytes.resize(size_t(end));
    read = fread(bytes.data(), 1, bytes.size(), file) == bytes.size() && !ferror(file);
    fclose(file);
    if (!read) return fail(error, error_size, path, "cannot read the file");
    return image_decode_memory(bytes.data(), bytes.size(), path, out, error, error_size);
}

void image_pixels_free(unsigned char* pixels) { stbi_image_free(pixels); }

unsigned char* image_pixels_alloc(size_t bytes) { return static_cast<unsigned char*>(STBI_MALLOC(bytes)); }
