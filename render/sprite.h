// Sprite records, sprite lists, the indexed-quad drawing the sprite-list
// renderers use, and the unindexed builder tile maps keep buffers of.
//
// A sprite is a textured quad cut out of one texture, built every frame in
// the frame arena (make_sprite) and chained into a list. Lists are
// built by pushing at the front (spritelist_push): the head's `count` is the
// length of the whole list, which is what the renderers size their vertex
// buffers by. Lists never own their sprites; the arena does.
#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/rect.h"

class Texture;
struct GLMemory;

struct BaseSprite_ {
    BaseSprite_* next;  // next sprite in the list; null at the end
    Texture* texture;   // the picture's texture (an atlas's); null draws untextured
    int count;          // sprites from this one to the end of the list
    float u0;           // s at the left edge
    float u1;           // s at the right edge
    float v0;           // t at the bottom edge
    float v1;           // t at the top edge
    int16_t x;          // position in world pixels, y up (which point: see SpriteQuads)
    int16_t y;
    int16_t w;  // size in pixels
    int16_t h;
    float angle;     // radians, counter-clockwise
    float origin_x;  // pivot as a fraction of w (0 = left edge, 0.5 = centre)
    float origin_y;  // pivot as a fraction of h (0 = bottom edge)
    Color color;     // tint; only the coloured renderer reads it
};

// A flat rectangle for the rectangle renderers; `next` chains records in a
// camera layer, the renderers draw one record per call.
struct ColoredRect_ {
    Rect_ rect;
    ColoredRect_* next;
    Color color;
};

// A sprite record from the renderer's frame arena, showing the whole
// texture the right way up at 100 x 100 pixels, unrotated, pivot at its
// bottom-left corner. Only between begin_frame and end_frame.
BaseSprite_* make_sprite();

// A sprite coordinate or size as its 16-bit field: truncated toward zero,
// (10.9, -3.7) is (10, -3); values beyond the field stop at its ends, NaN at
// the low end (a plain conversion would be undefined there, and in practice
// wraps a far-away position back onto the screen).
inline int16_t sprite_field(double v) {
    if (!(v > -32768.0)) return INT16_MIN;
    if (v >= 32767.0) return INT16_MAX;
    return static_cast<int16_t>(v);
}

// Pushes `sprite` at the front of `*list`: its `next` is the old head and
// its `count` the old head's count + 1 (1 for an empty list).
inline void spritelist_push(BaseSprite_** list, BaseSprite_* sprite) {
    sprite->next = *list;
    sprite->count = *list ? (*list)->count + 1 : 1;
    *list = sprite;
}

// How spritelist_draw_quads places each sprite and what it gives the shader.
enum SpriteQuads {
    QUADS_CORNER,        // (x, y) the bottom-left corner; angle and origin ignored
    QUADS_PIVOT,         // (x, y) the pivot; the sprite turns about it by its angle
    QUADS_PIVOT_TINTED,  // as QUADS_PIVOT, with each sprite's colour to "color_coord0"
};

// One corner of a sprite quad as the sprite-list renderers stream it: all
// of a list's corners interleaved in one buffer, four a sprite. The
// position has no z: the shaders' vec4 "vertex" fills in z = 0, w = 1.
struct SpriteVertex {
    float x, y;  // "vertex"
    float s, t;  // "tex_coord0"
};
// The same with a tint, as normalised bytes ("color_coord0").
struct TintedSpriteVertex {
    float x, y;
    float s, t;
    uint8_t rgba[4];
};

// Draws a list as indexed quads (two triangles each: bottom-left,
// bottom-right, top-right, then top-right, top-left, bottom-left): writes
// each sprite's four corners once, in list order, into one streaming
// buffer, points the attributes at it and draws one call per run of
// sprites with the same texture (binding it), at most GL_QUAD_BATCH sprites
// a call. The caller has made the program current and set its uniforms.
// Returns the sprite count; 0, with no GL work, for a null list.
int spritelist_draw_quads(const BaseSprite_* list, SpriteQuads how);

// Floats written per sprite by the unindexed builder: six vertices of two triangles.
constexpr int SPRITE_VERTICES = 6;
constexpr unsigned SPRITE_POSITION_BYTES = SPRITE_VERTICES * 3 * sizeof(float);  // 72
constexpr unsigned SPRITE_TEXCOORD_BYTES = SPRITE_VERTICES * 2 * sizeof(float);  // 48

// Unindexed builder: (x, y) is each sprite's bottom-left corner; angle
// and origin are ignored. Claims the two buffers (already given ring names
// with gl_bufinit), writes six vertices per sprite in list order, hands both
// to GL and binds the head's texture. Returns the vertex count; 0 (and no
// GL work) for a null list.
int basespritelist_set(BaseSprite_* list, GLMemory* positions, GLMemory* texcoords);

// Points attribute "vertex" (3 floats) at `positions` and "tex_coord0"
// (2 floats) at `texcoords`, ending both claims. The arrays stay enabled.
void spritelist_set_texs_and_verts_gl(int vertex_count, GLMemory* positions, GLMemory* texcoords);
