// Sprite records and the vertex builders. The builders write straight into
// mapped streaming buffers: no per-sprite GL call and no heap allocation.
#include "render/sprite.h"

#include <GL/glew.h>

#include <cmath>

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
// order both builders write them: bottom-left, bottom-right, top-right,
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

int spritelist_set_texs_and_verts(BaseSprite_* list) {
    Renderer* r = ZINDER->renderer;
    const int n = list->count;
    GLMemory positions, texcoords;
    r->gl_bufinit(&positions);
    r->gl_bufinit(&texcoords);
    float* p = static_cast<float*>(r->gl_claim(&positions, unsigned(n) * SPRITE_POSITION_BYTES));
    float* t = static_cast<float*>(r->gl_claim(&texcoords, unsigned(n) * SPRITE_TEXCOORD_BYTES));
    for (const BaseSprite_* s = list; s; s = s->next) {
        // An unrotated sprite keeps exact corners: no cos/sin rounding.
        float c = 1.0f, sn = 0.0f;
        if (s->angle != 0.0f) {
            c = cosf(s->angle);
            sn = sinf(s->angle);
        }
        const float x = s->x, y = s->y, w = s->w, h = s->h;
        for (int i = 0; i < SPRITE_VERTICES; ++i) {
            // The corner relative to the pivot, then turned about it.
            const float lx = (float(kCornerX[i]) - s->origin_x) * w;
            const float ly = (float(kCornerY[i]) - s->origin_y) * h;
            *p++ = c * lx - sn * ly + x;
            *p++ = sn * lx + c * ly + y;
            *p++ = 0.0f;
        }
        write_texcoords(t, s);
        t += SPRITE_VERTICES * 2;
    }
    const int vertices = n * SPRITE_VERTICES;
    spritelist_set_texs_and_verts_gl(vertices, &positions, &texcoords);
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
