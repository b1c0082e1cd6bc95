// The engine's own small text: font loading, glyph quads in batches.
#include "render/debug_text.h"

#include <GL/glew.h>

#include <initializer_list>

#include "core/color.h"
#include "core/matrix.h"
#include "core/utils.h"
#include "render/gl_ops.h"
#include "render/image_decode.h"
#include "render/texture.h"
#include "render/zinder_gl.h"

namespace {

const char kFontFile[] = "mono_font.png";

// Glyphs are drawn in batches of this many quads, two triangles each.
constexpr int kBatch = 128;

// `tried` limits loading to one attempt, even a failed one; `ready` turns true only after the
// upload. When loading fails, the 8 x 14 defaults are what debug_text_cell_width and
// debug_text_cell_height report.
struct Font {
    bool tried = false;
    bool ready = false;
    Texture texture;
    int width = 0, height = 0;  // of the whole sheet
    int cell_w = 8, cell_h = 14;
};
// The Font is allocated once and never deleted, so its texture is never released by this file.
Font& font() {
    static Font* f = new Font();  // kept for the whole run, like the GL context
    return *f;
}

// debug_text_begin sets this matrix, and both flush_batch and debug_text_panel read it, so begin
// must run before a frame's draws.
Matrix44 pixel_transform;
// Each glyph takes 6 vertices of 2 floats, so glyph n starts at float n * 12 in both arrays.
float batch_xy[kBatch * 6 * 2];
float batch_uv[kBatch * 6 * 2];
int batch_count = 0;
Color batch_color = {1, 1, 1, 1};

// `tried` is set first, so a missing or unsuitable sheet is not decoded again on every draw. Each
// failure path returns with `ready` still false.
void load_font(Font& f) {
    f.tried = true;
    DecodedImage image;
    char error[256];
    if (!image_decode_file(filename_resolve(kFontFile), &image, error, sizeof error)) return;
    // The sheet must split into whole cells, 16 across and 6 down. A 128 x 84 sheet, for example,
    // gives 8 x 14 cells.
    if (image.channels != 4 || image.width % 16 || image.height % 6) {
        image_pixels_free(image.pixels);
        return;
    }
    f.width = image.width;
    f.height = image.height;
    f.cell_w = image.width / 16;
    f.cell_h = image.height / 6;
    glGenTextures(1, &f.texture.id);
    f.texture.bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels);
    image_pixels_free(image.pixels);
    f.ready = true;
}

// The whole batch goes out as one draw in a single colour, and then the batch is emptied.
void flush_batch() {
    if (batch_count == 0) return;
    Font& f = font();
    Program* program = get_program(standard_color_program_loader);
    program->use();
    f.texture.bind();
    gl_uniform_int(program, UNIFORM_TEXTURE_UNIT0, 0);
    gl_uniform_matrix(program, UNIFORM_MVP_MATRIX, pixel_transform);
    const int vertices = batch_count * 6;
    // One colour for the whole batch: an array turned off reads as this constant.
    glDisableVertexAttribArray(ATTRIB_COLOR_COORD0);
    glVertexAttrib4f(ATTRIB_COLOR_COORD0, batch_color.r, batch_color.g, batch_color.b, batch_color.a);
    gl_stream_attribute(ATTRIB_VERTEX, batch_xy, sizeof(float) * 2 * size_t(vertices), 2);
    gl_stream_attribute(ATTRIB_TEX_COORD0, batch_uv, sizeof(float) * 2 * size_t(vertices), 2);
    gl_draw_vertices(PRIMITIVE_TRIANGLES, vertices);
    // Only the arrays this draw turned on are turned off again, so a later draw never reads them
    // past their buffers.
    gl_attribute_off(ATTRIB_TEX_COORD0);
    gl_attribute_off(ATTRIB_VERTEX);
    batch_count = 0;
}

// A full batch is drawn before the glyph is written, so writes stay inside the arrays. With a 128
// x 84 sheet, 'A' (65) is cell 33, at column 1 and row 2. That gives u0 = 8/128 = 0.0625 and v0 =
// 28/84.
void add_glyph(float x, float y, float w, float h, int c) {
    Font& f = font();
    if (batch_count == kBatch) flush_batch();
    const int cell = c - 32;
    const float u0 = float(cell % 16 * f.cell_w) / float(f.width);
    const float u1 = u0 + float(f.cell_w) / float(f.width);
    // Row 0 of the picture is its top row, uploaded first: v grows downwards.
    const float v0 = float(cell / 16 * f.cell_h) / float(f.height);
    const float v1 = v0 + float(f.cell_h) / float(f.height);
    // The two triangles are (top-left, top-right, bottom-right) and (bottom-right, bottom-left,
    // top-left).
    const float xy[6][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x + w, y + h}, {x, y + h}, {x, y}};
    const float uv[6][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u1, v1}, {u0, v1}, {u0, v0}};
    float* out_xy = &batch_xy[batch_count * 12];
    float* out_uv = &batch_uv[batch_count * 12];
    for (int i = 0; i < 6; ++i) {
        out_xy[2 * i] = xy[i][0];
        out_xy[2 * i + 1] = xy[i][1];
        out_uv[2 * i] = uv[i][0];
        out_uv[2 * i + 1] = uv[i][1];
    }
    ++batch_count;
}

}  // namespace

// The first call loads the font. Every later call only returns the stored result.
bool debug_text_ready() {
    Font& f = font();
    if (!f.tried) load_font(f);
    return f.ready;
}

// This calls debug_text_ready first, so the width comes from the loaded sheet whenever loading
// succeeded.
int debug_text_cell_width() {
    debug_text_ready();
    return font().cell_w;
}

int debug_text_cell_height() {
    debug_text_ready();
    return font().cell_h;
}

void debug_text_begin(int window_width, int window_height) {
    gl_bind_framebuffer(0);
    gl_viewport(0, 0, window_width, window_height);
    // Arrays a game's drawing left on would be read past their buffers.
    for (int a : {ATTRIB_VERTEX, ATTRIB_COLOR_COORD0, ATTRIB_COLOR, ATTRIB_TEX_COORD0}) gl_attribute_off(a);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Window pixels, y down from the top-left corner, to clip space.
    pixel_transform.identity();
    // x_clip = 2x/W - 1 and y_clip = 1 - 2y/H. With W = 800, x = 0 maps to -1 and x = 800 to 1. y
    // = 0 maps to the top edge.
    pixel_transform.m[0] = 2.0f / float(window_width);
    pixel_transform.m[5] = -2.0f / float(window_height);
    pixel_transform.m[12] = -1.0f;
    pixel_transform.m[13] = 1.0f;
}

void debug_text_draw(const char* text, float x, float y, float scale, const Color& color) {
    if (!debug_text_ready() || !text) return;
    Font& f = font();
    // The colour applies to the whole batch, so each glyph of `text` gets it.
    batch_color = color;
    const float w = float(f.cell_w) * scale, h = float(f.cell_h) * scale;
    int column = 0;
    float line_y = y;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '\n') {
            column = 0;
            line_y += h;
            continue;
        }
        if (*p == '\t') {
            // A tab moves to the next multiple of 8: column 3 goes to 8, and column 8 goes to 16.
            column = (column / 8 + 1) * 8;
            continue;
        }
        // Control bytes such as '\r', and bytes from 127 up (each byte of a UTF-8 sequence, for
        // instance), become '?'.
        const int c = *p >= 32 && *p < 127 ? *p : '?';
        // A space only advances the column and adds no quad.
        if (c != ' ') add_glyph(x + float(column) * w, line_y, w, h, c);
        ++column;
    }
    // Flushing here means the next call, which may use another colour, starts with an empty batch.
    flush_batch();
}

// The panel is drawn at once and leaves the glyph batch untouched, so a panel drawn before the
// text ends up behind it.
void debug_text_panel(float x, float y, float width, float height, const Color& color) {
    Program* program = get_program(solid_program_loader);
    program->use();
    gl_uniform_matrix(program, UNIFORM_MVP_MATRIX, pixel_transform);
    glUniform4f(program->uniform(UNIFORM_COLOR), color.r, color.g, color.b, color.a);
    const float xy[6][2] = {{x, y},
                            {x + width, y},
                            {x + width, y + height},
                            {x + width, y + height},
                            {x, y + height},
                            {x, y}};
    // The solid program reads only positions, so the two other arrays are turned off and are not
    // read past their buffers.
    gl_attribute_off(ATTRIB_TEX_COORD0);
    gl_attribute_off(ATTRIB_COLOR_COORD0);
    gl_stream_attribute(ATTRIB_VERTEX, xy, sizeof xy, 2);
    gl_draw_vertices(PRIMITIVE_TRIANGLES, 6);
    gl_attribute_off(ATTRIB_VERTEX);
}
