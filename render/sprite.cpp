// Sprite records, the unindexed builder and indexed-quad drawing. Both write
// straight into mapped buffers: no per-sprite GL call and no heap allocation.
#include "render/sprite.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>

#include "core/frame_stats.h"
#include "core/renderer.h"
#include "core/zinder.h"
#include "render/texture.h"
#include "render/zinder_gl.h"

BaseSprite_* make_sprite() {
    BaseSprite_* s = ZINDER->renderer->alloc_record<BaseSprite_>();
    // The whole texture, its first pixel row at the top edge.
    s->u0 = 0.0f;
    s->u1 = 1.0f;
    s->v0 = 1.0f;
    s->v1 = 0.0f;
    s->w = 100;
    s->h = 100;
    s->angle = 0.0f;
    s->origin_x = 0.0f;
    s->origin_y = 0.0f;
    return s;
}

namespace {

// The corners of a sprite's two triangles as fractions of its size, in the
// order the builder writes them: bottom-left, bottom-right, top-right,
// top-right, top-left, bottom-left.
const int kCornerX[SPRITE_VERTICES] = {0, 1, 1, 1, 0, 0};
const int kCornerY[SPRITE_VERTICES] = {0, 0, 1, 1, 1, 0};

void write_texcoords(float* t, const BaseSprite_* s) {
    for (int i = 0; i < SPRITE_VERTICES; ++i) {
        *t++ = kCornerX[i] ? s->u1 : s->u0;
        *t++ = kCornerY[i] ? s->v1 : s->v0;
    }
}

}  // namespace

int basespritelist_set(BaseSprite_* list, GLMemory* positions, GLMemory* texcoords) {
    if (!list) return 0;
    Renderer* r = ZINDER->renderer;
    const int n = list->count;
    float* p = static_cast<float*>(r->gl_claim(positions, unsigned(n) * SPRITE_POSITION_BYTES));
    float* t = static_cast<float*>(r->gl_claim(texcoords, unsigned(n) * SPRITE_TEXCOORD_BYTES));
    for (const BaseSprite_* s = list; s; s = s->next) {
        // Corners in whole pixels: the sums are integer, then converted.
        const int left = s->x, right = s->x + s->w;
        const int bottom = s->y, top = s->y + s->h;
        for (int i = 0; i < SPRITE_VERTICES; ++i) {
            *p++ = float(kCornerX[i] ? right : left);
            *p++ = float(kCornerY[i] ? top : bottom);
            *p++ = 0.0f;
        }
        write_texcoords(t, s);
        t += SPRITE_VERTICES * 2;
    }
    const int vertices = n * SPRITE_VERTICES;
    spritelist_set_texs_and_verts_gl(vertices, positions, texcoords);
    list->texture->bind();
    return vertices;
}

void spritelist_set_texs_and_verts_gl(int, GLMemory* positions, GLMemory* texcoords) {
    Renderer* r = ZINDER->renderer;
    glEnableVertexAttribArray(ATTRIB_VERTEX);
    glBindBuffer(GL_ARRAY_BUFFER, positions->buffer);
    glVertexAttribPointer(ATTRIB_VERTEX, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    r->gl_unclaim(positions);

    glEnableVertexAttribArray(ATTRIB_TEX_COORD0);
    glBindBuffer(GL_ARRAY_BUFFER, texcoords->buffer);
    glVertexAttribPointer(ATTRIB_TEX_COORD0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    r->gl_unclaim(texcoords);
}

// ---------------------------------------------------------------------------
// Indexed quads

namespace {

uint8_t unit_byte(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 1.0f) return 255;
    return uint8_t(v * 255.0f + 0.5f);
}

template <class Vertex>
void put_corner(Vertex* v, float x, float y, float s, float t) {
    v->x = x;
    v->y = y;
    v->s = s;
    v->t = t;
}

// Corners bottom-left, bottom-right, top-right, top-left; the shared index
// buffer makes them the same two triangles the unindexed builder writes,
// with the same arithmetic corner for corner, so a sprite lands on the same
// pixels either way.
template <class Vertex>
Vertex* write_corner_quad(Vertex* v, const BaseSprite_* s) {
    const int left = s->x, right = s->x + s->w;
    const int bottom = s->y, top = s->y + s->h;
    put_corner(v + 0, float(left), float(bottom), s->u0, s->v0);
    put_corner(v + 1, float(right), float(bottom), s->u1, s->v0);
    put_corner(v + 2, float(right), float(top), s->u1, s->v1);
    put_corner(v + 3, float(left), float(top), s->u0, s->v1);
    return v;
}

template <class Vertex>
Vertex* write_pivot_quad(Vertex* v, const BaseSprite_* s) {
    const float x = s->x, y = s->y, w = s->w, h = s->h;
    const float lx0 = (0.0f - s->origin_x) * w, lx1 = (1.0f - s->origin_x) * w;
    const float ly0 = (0.0f - s->origin_y) * h, ly1 = (1.0f - s->origin_y) * h;
    if (s->angle == 0.0f) {
        // Unturned: the bottom-left corner is rounded to a whole pixel and
        // the others are whole sizes from it. An odd size about a centred
        // pivot would otherwise put every edge on a half pixel, where pixel
        // centres fall on texel edges and a row or column is lost at one
        // side and doubled at the other.
        const float left = std::floor(lx0 + x + 0.5f), bottom = std::floor(ly0 + y + 0.5f);
        const float right = left + w, top = bottom + h;
        put_corner(v + 0, left, bottom, s->u0, s->v0);
        put_corner(v + 1, right, bottom, s->u1, s->v0);
        put_corner(v + 2, right, top, s->u1, s->v1);
        put_corner(v + 3, left, top, s->u0, s->v1);
        return v;
    }
    const float c = cosf(s->angle), sn = sinf(s->angle);
    put_corner(v + 0, c * lx0 - sn * ly0 + x, sn * lx0 + c * ly0 + y, s->u0, s->v0);
    put_corner(v + 1, c * lx1 - sn * ly0 + x, sn * lx1 + c * ly0 + y, s->u1, s->v0);
    put_corner(v + 2, c * lx1 - sn * ly1 + x, sn * lx1 + c * ly1 + y, s->u1, s->v1);
    put_corner(v + 3, c * lx0 - sn * ly1 + x, sn * lx0 + c * ly1 + y, s->u0, s->v1);
    return v;
}

void write_quads(SpriteVertex* v, const BaseSprite_* list, SpriteQuads how) {
    if (how == QUADS_CORNER) {
        for (const BaseSprite_* s = list; s; s = s->next, v += 4) write_corner_quad(v, s);
    } else {
        for (const BaseSprite_* s = list; s; s = s->next, v += 4) write_pivot_quad(v, s);
    }
}

void write_tinted_quads(TintedSpriteVertex* v, const BaseSprite_* list) {
    for (const BaseSprite_* s = list; s; s = s->next, v += 4) {
        write_pivot_quad(v, s);
        const uint8_t rgba[4] = {unit_byte(s->color.r), unit_byte(s->color.g), unit_byte(s->color.b),
                                 unit_byte(s->color.a)};
        for (int i = 0; i < 4; ++i) memcpy(v[i].rgba, rgba, 4);
    }
}

}  // namespace

int spritelist_draw_quads(const BaseSprite_* list, SpriteQuads how) {
    if (!list) return 0;
    Renderer* r = ZINDER->renderer;
    const int n = list->count;
    frame_stats_count_sprites(n);
    const bool tinted = how == QUADS_PIVOT_TINTED;
    const unsigned stride = tinted ? sizeof(TintedSpriteVertex) : sizeof(SpriteVertex);
    GLMemory vertices;
    r->gl_bufinit(&vertices);
    void* out = r->gl_claim(&vertices, unsigned(n) * 4 * stride);
    if (tinted)
        write_tinted_quads(static_cast<TintedSpriteVertex*>(out), list);
    else
        write_quads(static_cast<SpriteVertex*>(out), list, how);
    r->gl_unclaim(&vertices);

    glBindBuffer(GL_ARRAY_BUFFER, vertices.buffer);
    glEnableVertexAttribArray(ATTRIB_VERTEX);
    glEnableVertexAttribArray(ATTRIB_TEX_COORD0);
    if (tinted) glEnableVertexAttribArray(ATTRIB_COLOR_COORD0);
    gl_bind_quad_indices();
    // Draw in runs of sprites that share a texture, in list order: a list
    // from one atlas is one run, a layer mixing atlases switches texture
    // only where its sprites do.
    const BaseSprite_* s = list;
    for (int first = 0; first < n;) {
        Texture* texture = s->texture;
        int run = 0;
        while (s && s->texture == texture && run < GL_QUAD_BATCH) {
            s = s->next;
            ++run;
        }
        if (texture)
            texture->bind();
        else
            Texture::unbind();
        // Each draw numbers its own vertices from 0: the attributes start at its first sprite.
        const char* base = reinterpret_cast<const char*>(size_t(first) * 4 * stride);
        glVertexAttribPointer(ATTRIB_VERTEX, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), base);
        glVertexAttribPointer(ATTRIB_TEX_COORD0, 2, GL_FLOAT, GL_FALSE, GLsizei(stride),
                              base + 2 * sizeof(float));
        if (tinted)
            glVertexAttribPointer(ATTRIB_COLOR_COORD0, 4, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride),
                                  base + 4 * sizeof(float));
        frame_stats_count_draw();
        glDrawRangeElements(GL_TRIANGLES, 0, GLuint(run * 4 - 1), GLsizei(run * 6), GL_UNSIGNED_SHORT,
                            nullptr);
        first += run;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return n;
}
