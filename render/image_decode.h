// Picture files decoded into pixels for textures. Only the formats a 2D game
// ships are decoded: PNG, JPEG (baseline and progressive), BMP and TGA. A
// file's first bytes say what it is, whatever its name; anything else (GIF,
// Radiance HDR, PSD, PNM, ...) is refused before a decoder sees it. JPEG
// marker segments are checked before decoding (Huffman tables, sampling
// factors, the tables a scan uses), so a damaged file is refused with a
// reason instead of being decoded out of bounds. Pictures wider or taller
// than the largest texture are refused before they are decoded.
//
// Every failure gives a message "failed to load <path>: <reason>".
#pragma once

#include <cstddef>

// Pixels of one decoded picture: rows top first, `channels` bytes a pixel
// (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA), no padding between rows.
struct DecodedImage {
    int width;
    int height;
    int channels;
    unsigned char* pixels;  // give back with image_pixels_free
};

enum ImageFormat {
    IMAGE_FORMAT_NONE,  // not a picture the engine decodes
    IMAGE_FORMAT_PNG,
    IMAGE_FORMAT_JPEG,
    IMAGE_FORMAT_BMP,
    IMAGE_FORMAT_TGA,
};

// The format of a file starting with `bytes`. For NONE, `refusal` (when not
// null) is set to the reason: the name of a known format the engine does not
// decode, or "unsupported image format".
ImageFormat image_format_of(const unsigned char* bytes, size_t size, const char** refusal);

// Decodes the file at `path`. On failure returns false, leaves `out`
// untouched and writes the message into `error` (cut to `error_size`).
bool image_decode_file(const char* path, DecodedImage* out, char* error, size_t error_size);
// The same for a file already in memory; `path` only names it in messages.
bool image_decode_memory(const unsigned char* bytes, size_t size, const char* path, DecodedImage* out,
                         char* error, size_t error_size);
void image_pixels_free(unsigned char* pixels);
// Zeroed pixels that image_pixels_free gives back, for pictures composed in
// memory (an atlas packed at load time); null when there is no memory.
unsigned char* image_pixels_alloc(size_t bytes);

// The largest width or height a picture may have. The GL backend sets it
// from GL_MAX_TEXTURE_SIZE when GL starts; until then it is 8192, a size
// every GL 2.1 implementation of note supports. Safe from any thread.
void image_set_max_size(int pixels);
int image_max_size();
