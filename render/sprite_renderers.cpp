// The stock sprite-list and rectangle renderers and their script classes.
// All drawing runs on the render side, inside renderer commands.
#include "render/sprite_renderers.h"

#include <GL/glew.h>

#include "core/frame_stats.h"
#include "core/zinder.h"
#include "render/gl_ops.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "render/zinder_gl.h"

ZCLASS(BaseSpriteListRenderer, Renderable,
       "Draws a list of unrotated sprites (each placed by its bottom-left corner) in one draw "
       "call. The engine keeps one for the cameras, though no camera list feeds it at present; "
       "scripts have nothing to call on it.")
ZCLASS_END

ZCLASS(SpriteListRenderer, Renderable,
       "Draws a camera layer's sprites, each turned by its angle about its pivot, in one draw "
       "call per list (CStaticSprite, CSpriterSprite). The engine's own; scripts have nothing to "
       "call on it.")
ZCLASS_END

ZCLASS(ColoredSpriteListRenderer, Renderable,
       "Draws a camera layer's tinted sprites (each sprite's picture multiplied by its colour), "
       "like SpriteListRenderer (CColoredSprite, CDrawText). The engine's own; scripts have "
       "nothing to call on it.")
ZCLASS_END

ZCLASS(RectRenderer, Renderable,
       "Draws the one-pixel outline of a coloured rectangle. The engine keeps one, though no "
       "camera list uses it at present; scripts have nothing to call on it.")
ZCLASS_END

ZCLASS(FilledRectRenderer, Renderable,
       "Fills a coloured rectangle; cameras draw their layers' rectangles (CTestDisplay) with "
       "it. The engine's own; scripts have nothing to call on it.")
ZCLASS_END

namespace {

Program* current_program(Program** field, ProgramLoader loader) {
    if (!*field) *field = get_program(loader);
    (*field)->use();
    return *field;
}

// Attribute arrays stay enabled after a draw. One that the next program
// does not read would still point at a buffer sized for an earlier draw,
// and GL may fetch from it past its end; so each draw turns off the arrays
// its program has no use for.
void disable_unused_arrays(bool tex_coord0, bool color_coord0) {
    if (!tex_coord0) glDisableVertexAttribArray(ATTRIB_TEX_COORD0);
    if (!color_coord0) glDisableVertexAttribArray(ATTRIB_COLOR_COORD0);
    glDisableVertexAttribArray(ATTRIB_COLOR);
}

// Slot 2 is read before slot 0, so a program missing both names slot 2.
void set_sprite_uniforms(Program* program) {
    const int texture_unit = program->uniform(UNIFORM_TEXTURE_UNIT0);
    glUniform1i(texture_unit, 0);
    glUniformMatrix4fv(program->uniform(UNIFORM_MVP_MATRIX), 1, GL_FALSE, ZINDER->renderer->transform.m);
}

// Uploads `count` vertices of (x, y, 0) into the next ring buffer and
// points attribute "vertex" at it.
void upload_rect_vertices(const float (*corners)[2], int count) {
    float data[8 * 3];
    for (int i = 0; i < count; ++i) {
        data[3 * i] = corners[i][0];
        data[3 * i + 1] = corners[i][1];
        data[3 * i + 2] = 0.0f;
    }
    gl_stream_attribute(ATTRIB_VERTEX, data, sizeof(float) * 3 * size_t(count), 3);
}

void draw_rect(Program* program, const ColoredRect_* r, GLenum mode, const float (*corners)[2], int count) {
    glUniformMatrix4fv(program->uniform(UNIFORM_MVP_MATRIX), 1, GL_FALSE, ZINDER->renderer->transform.m);
    disable_unused_arrays(false, false);
    upload_rect_vertices(corners, count);
    const Color& c = r->color;
    glUniform4f(program->uniform(UNIFORM_COLOR), c.r, c.g, c.b, c.a);
    frame_stats_count_draw();
    glDrawArrays(mode, 0, count);
}

}  // namespace

// The three sprite-list renderers draw indexed quads from one interleaved
// buffer a list (spritelist_draw_quads), which binds each run's texture.

void BaseSpriteListRenderer::render(void* data) {
    const BaseSprite_* list = static_cast<const BaseSprite_*>(data);
    Program* p = current_program(&program, standard_program_loader);
    if (!list) return;
    disable_unused_arrays(true, false);
    set_sprite_uniforms(p);
    spritelist_draw_quads(list, QUADS_CORNER);
}

void SpriteListRenderer::render(void* data) {
    const BaseSprite_* list = static_cast<const BaseSprite_*>(data);
    if (!list) return;
    Program* p = current_program(&program, standard_program_loader);
    disable_unused_arrays(true, false);
    set_sprite_uniforms(p);
    spritelist_draw_quads(list, QUADS_PIVOT);
}

void ColoredSpriteListRenderer::render(void* data) {
    const BaseSprite_* list = static_cast<const BaseSprite_*>(data);
    if (!list) return;
    Program* p = current_program(&program, standard_color_program_loader);
    disable_unused_arrays(true, true);
    set_sprite_uniforms(p);
    spritelist_draw_quads(list, QUADS_PIVOT_TINTED);
}

void RectRenderer::render(void* data) {
    const ColoredRect_* rect = static_cast<const ColoredRect_*>(data);
    Program* p = current_program(&program, solid_program_loader);
    const Rect_& b = rect->rect;
    // Four segments: left, top, right, bottom.
    const float corners[8][2] = {{b.minx, b.miny}, {b.minx, b.maxy},  //
                                 {b.minx, b.maxy}, {b.maxx, b.maxy},  //
                                 {b.maxx, b.maxy}, {b.maxx, b.miny},  //
                                 {b.maxx, b.miny}, {b.minx, b.miny}};
    draw_rect(p, rect, GL_LINES, corners, 8);
}

void FilledRectRenderer::render(void* data) {
    const ColoredRect_* rect = static_cast<const ColoredRect_*>(data);
    Program* p = current_program(&program, solid_program_loader);
    Texture::unbind();
    const Rect_& b = rect->rect;
    const float corners[6][2] = {{b.minx, b.miny}, {b.minx, b.maxy}, {b.maxx, b.maxy},
                                 {b.maxx, b.maxy}, {b.maxx, b.miny}, {b.minx, b.miny}};
    draw_rect(p, rect, GL_TRIANGLES, corners, 6);
}

void renderer_make_stock_renderers(Renderer* r) {
    if (!r->base_sprite_list_renderer) r->base_sprite_list_renderer = new BaseSpriteListRenderer();
    if (!r->sprite_list_renderer) r->sprite_list_renderer = new SpriteListRenderer();
    if (!r->colored_sprite_list_renderer) r->colored_sprite_list_renderer = new ColoredSpriteListRenderer();
    if (!r->rect_renderer) r->rect_renderer = new RectRenderer();
    if (!r->filled_rect_renderer) r->filled_rect_renderer = new FilledRectRenderer();
}
