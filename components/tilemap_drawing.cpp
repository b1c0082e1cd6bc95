// CDrawTilemap with its buffer-keeping renderer, and CGradientScreenRect.
#include "components/tilemap_drawing.h"

#include <algorithm>
#include <cmath>

#include "core/matrix.h"
#include "core/zinder.h"
#include "render/gl_ops.h"
#include "render/sprite.h"
#include "render/spriteatlas.h"
#include "render/texture.h"
#include "world/camera.h"
#include "world/gameobject.h"
#include "world/world.h"

namespace {

// Slot 2 is read before slot 0, so a program missing both names slot 2.
void set_uniforms(Program* p, const Matrix44& transform) {
    gl_uniform_int(p, UNIFORM_TEXTURE_UNIT0, 0);
    gl_uniform_matrix(p, UNIFORM_MVP_MATRIX, transform);
}

}  // namespace

// ---------------------------------------------------------------------------
// TileMapRenderer

TileMapRenderer::~TileMapRenderer() {
    if (!buffers_made) return;
    const unsigned names[2] = {vertices.buffer, texcoords.buffer};
    gl_buffers_delete(names, 2);
}

void TileMapRenderer::render(void* data) {
    if (!buffers_made) {
        unsigned names[2];
        gl_buffers_create(names, 2);
        vertices.buffer = names[0];
        texcoords.buffer = names[1];
        buffers_made = true;
    }
    if (!program) program = get_program(standard_program_loader);
    program->use();

    const auto* record = static_cast<const TileMapBuild*>(data);
    if (record) origin = record->origin;
    const TileMapBuild* build = record && record->refill ? record : nullptr;
    if (build) {
        if (build->list) {
            count = basespritelist_set(build->list, &vertices, &texcoords);
            texture = build->list->texture;
        } else {
            count = 0;
            texture = nullptr;
        }
    }
    if (build) index_rows(build->list);
    drawn_tiles = 0;
    if (count == 0 || !texture) return;

    Matrix44 place;
    place.identity();
    place.m[12] = origin.x;
    place.m[13] = origin.y;
    const Matrix44 transform = ZINDER->renderer->transform * place;
    draw_first.clear();
    draw_count.clear();
    TileView view;
    if (view_of(transform, &view)) {
        visible_tile_ranges(rows, left_edges, view, &draw_first, &draw_count);
    } else {
        draw_first.push_back(0);
        draw_count.push_back(count);
    }
    for (int n : draw_count) drawn_tiles += n / SPRITE_VERTICES;
    if (draw_first.empty()) return;

    if (!build) {
        spritelist_set_texs_and_verts_gl(count, &vertices, &texcoords);
        texture->bind();
    }
    // The standard program reads only positions and texture coordinates.
    gl_attribute_off(ATTRIB_COLOR);
    gl_attribute_off(ATTRIB_COLOR_COORD0);
    set_uniforms(program, transform);
    gl_draw_vertex_ranges(PRIMITIVE_TRIANGLES, draw_first.data(), draw_count.data(), int(draw_first.size()));
}

void TileMapRenderer::index_rows(const BaseSprite_* list) {
    rows.clear();
    left_edges.clear();
    int index = 0;
    for (const BaseSprite_* s = list; s; s = s->next, ++index) {
        const int left = s->x, bottom = s->y;
        // A row is a run of tiles with one bottom edge, left to right, as
        // the map lists them; anything else starts a new one, so every row
        // stays one range in drawing order whatever the list holds.
        TileRow* row = rows.empty() ? nullptr : &rows.back();
        if (!row || row->bottom != bottom || left_edges.back() > left) {
            rows.push_back(TileRow{bottom, bottom, 0, index, 0});
            row = &rows.back();
        }
        row->top = std::max(row->top, bottom + int(s->h));
        row->widest = std::max(row->widest, int(s->w));
        row->count += 1;
        left_edges.push_back(left);
    }
    // A draw sends at most one range a row: its lists never grow in a frame.
    draw_first.reserve(rows.size());
    draw_count.reserve(rows.size());
}

namespace {
// The pixels outside the clip box that still count as visible: a margin
// for rounding, so a tile touching the view's edge is never left out.
constexpr float kViewMargin = 2.0f;
}  // namespace

bool TileMapRenderer::view_of(const Matrix44& m, TileView* view) {
    // The tiles' pixels go to clip space through an affine 2D map: x' = a x
    // + b y + e, y' = c x + d y + f (no perspective). Its inverse takes the
    // clip box's corners back to the tiles' pixels; their bounds are the
    // view. Anything else (perspective, a flat matrix) draws every tile.
    if (m.m[3] != 0.0f || m.m[7] != 0.0f || m.m[15] != 1.0f) return false;
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (int corner = 0; corner < 4; ++corner) {
        double p[2];
        if (!m.preimage_2d(corner & 1 ? 1.0 : -1.0, corner & 2 ? 1.0 : -1.0, p)) return false;
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    // Beyond a float's range the view is everything.
    constexpr double kFar = 1e30;
    if (!(std::fabs(lo[0]) < kFar && std::fabs(lo[1]) < kFar && std::fabs(hi[0]) < kFar && std::fabs(hi[1]) < kFar))
        return false;
    *view = TileView{float(lo[0]) - kViewMargin, float(lo[1]) - kViewMargin, float(hi[0]) + kViewMargin,
                     float(hi[1]) + kViewMargin};
    return true;
}

void visible_tile_ranges(const std::vector<TileRow>& rows, const std::vector<int>& left_edges,
                         const TileView& view, std::vector<int>* first, std::vector<int>* count) {
    for (const TileRow& row : rows) {
        if (float(row.bottom) >= view.top || float(row.top) <= view.bottom) continue;
        // Tiles grow right from their left edge: the first that may reach
        // the view starts past its left less the row's widest tile, the
        // last starts before its right.
        const auto begin = left_edges.begin() + row.first, end = begin + row.count;
        const auto from = std::upper_bound(begin, end, view.left - float(row.widest),
                                           [](float x, int edge) { return x < float(edge); });
        const auto to = std::lower_bound(from, end, view.right,
                                         [](int edge, float x) { return float(edge) < x; });
        if (from == to) continue;
        first->push_back(int(from - left_edges.begin()) * SPRITE_VERTICES);
        count->push_back(int(to - from) * SPRITE_VERTICES);
    }
}

// ---------------------------------------------------------------------------
// CDrawTilemap

CDrawTilemap::CDrawTilemap(GO* owner) : Component(owner, PRIORITY_LATE), renderer(new TileMapRenderer()) {}

CDrawTilemap::~CDrawTilemap() { renderer->destroy(); }

void CDrawTilemap::set_map(TileMap* m) {
    map.reset(m);
    dirty = 1;
}

void CDrawTilemap::set_map_filename(const char* path) {
    // The load raises its error before anything here changes; the loader's
    // reference becomes ours.
    map = Ref<TileMap>::adopt(TileMap::from_file(go->world->game, path));
    dirty = 1;
}

void CDrawTilemap::render(Camera* camera) {
    if (!map || !camera) return;
    const Vector_ shift = camera->parallax_shift(parallax, parallax_origin);
    if (!dirty && built_revision == map->revision) {
        // Unshifted and last drawn unshifted: the renderer keeps its origin.
        if (shift.x == 0.0f && shift.y == 0.0f && !shifted) {
            camera->addRenderable(layer, renderer, nullptr);
            return;
        }
        auto* move = ZINDER->renderer->alloc_record<TileMapBuild>();
        move->list = nullptr;
        move->origin = Vector_{built_origin.x + shift.x, built_origin.y + shift.y};
        move->refill = false;
        if (camera->addRenderable(layer, renderer, move)) shifted = shift.x != 0.0f || shift.y != 0.0f;
        return;
    }
    Vector_ p;
    go->pos(&p);
    p = Vector_{std::floor(p.x + offset.x), std::floor(p.y + offset.y)};
    auto* build = ZINDER->renderer->alloc_record<TileMapBuild>();
    build->origin = Vector_{p.x + shift.x, p.y + shift.y};
    build->refill = true;
    build->list = map->spritelist(nullptr, p.x, p.y, float(map->width) * float(map->tile_width),
                                  float(map->height) * float(map->tile_height), &p);
    // A layer the camera does not have takes nothing: build again next time.
    if (!camera->addRenderable(layer, renderer, build)) return;
    built_origin = p;
    shifted = shift.x != 0.0f || shift.y != 0.0f;
    dirty = 0;
    built_revision = map->revision;
    ++rebuilds;
}

// ---------------------------------------------------------------------------
// Gradient rectangle

CGradientScreenRect::CGradientScreenRect(GO* owner)
    : Component(owner, PRIORITY_LATE), renderer(new GradientScreenRectRenderer()) {}

CGradientScreenRect::~CGradientScreenRect() { renderer->destroy(); }

void CGradientScreenRect::render(Camera* camera) {
    if (!entry || !camera) return;
    auto* rec = ZINDER->renderer->alloc_record<GradientRecord>();
    rec->sprite = make_sprite();
    sprite_fillfromentry(rec->sprite, entry);
    rec->positions[0] = bl_p;
    rec->positions[1] = br_p;
    rec->positions[2] = tr_p;
    rec->positions[3] = tl_p;
    rec->colors[0] = bl_c;
    rec->colors[1] = br_c;
    rec->colors[2] = tr_c;
    rec->colors[3] = tl_c;
    camera->addRenderable(layer, renderer, rec);
}

void GradientScreenRectRenderer::render(void* data) {
    const auto* rec = static_cast<const GradientRecord*>(data);
    if (!rec || !rec->sprite->texture) return;
    if (!program) program = get_program(standard_color_program_loader);
    program->use();

    // Corner k of the record is bl, br, tr, tl.
    const BaseSprite_* s = rec->sprite;
    float corners[4][2];
    for (int k = 0; k < 4; ++k) {
        corners[k][0] = rec->positions[k].x;
        corners[k][1] = rec->positions[k].y;
    }
    const float texcoords[4][2] = {{s->u0, s->v0}, {s->u1, s->v0}, {s->u1, s->v1}, {s->u0, s->v1}};
    s->texture->bind();
    set_uniforms(program, ZINDER->renderer->transform);
    gl_draw_tinted_quad(corners, texcoords, rec->colors);
}

// ---------------------------------------------------------------------------
// Script surfaces

ZCLASS(TileMapRenderer, Renderable, "What a CDrawTilemap draws through; it has nothing for scripts to use.")
ZCLASS_END

ZCLASS(CDrawTilemap, Component,
       "Draws a TileMap: the tiles whose spec has the draw bit (2) and a picture. The map's "
       "corner goes at the game object's position plus `offset`, in whole pixels, as they were "
       "when the drawing was last rebuilt: setting `map` or `map_filename`, or editing the "
       "map's specs or tile sizes, rebuilds it. Moving the game object alone does not move "
       "the map. Each frame draws only the tiles that can show through each camera, so a large "
       "map costs about what its view holds.")
    ZPROPERTY(offset,
              "Pixels added to the game object's position for the map's corner; {0, 0} at "
              "first. Used at the next rebuild only.")
    ZPROPERTY(parallax,
              "How much the map scrolls with the camera, {x, y}: each camera draws it shifted by "
              "(1 - factor) times its view centre's distance from `parallax_origin`, so 0.5 "
              "moves half as far as the view (a far backdrop), 0 stays on the screen; {1, 1} (the "
              "default) is an ordinary map. Takes effect at once, without a rebuild.")
    ZPROPERTY(parallax_origin,
              "The view centre, in world pixels, at which `parallax` shifts nothing; {0, 0} at "
              "first.")
    ZGETSET(map, get_map, set_map,
            "The map to draw; nil (the default) draws nothing. Setting it rebuilds the drawing.")
    ZGETSET(map_filename, get_map_filename, set_map_filename,
            "Write a tile map file's path to load it as `map` (errors as "
            "`TileMapFactory:from_file`, keeping the current map). Reading gives "
            "\"<not preserved>\", not the path.")
    ZPROPERTY(layer,
              "Camera layer, 0 (underneath) to 6 (on top); 3 by default. Any other value "
              "is an error.")
ZCLASS_END

ZCLASS(GradientScreenRectRenderer, Renderable,
       "What a CGradientScreenRect draws through; it has nothing for scripts to use.")
ZCLASS_END

ZCLASS(CGradientScreenRect, Component,
       "An atlas picture stretched over four corners, each with its own colour blended across "
       "it (backdrops, fades). Despite the name, corners are world pixels seen through the "
       "camera like everything else, and the game object's position is not added. Nothing "
       "shows until `entry` and the corners are set.")
    ZPROPERTY(entry, "The picture, from `game:atlas_entry`; unset at first, drawing nothing.")
    ZPROPERTY(layer,
              "Camera layer, 0 (underneath) to 6 (on top); 3 by default. Any other value "
              "is an error.")
    ZPROPERTY(bl_p, "Bottom-left corner, in world pixels; {0, 0} at first.")
    ZPROPERTY(br_p, "Bottom-right corner, in world pixels; {0, 0} at first.")
    ZPROPERTY(tl_p, "Top-left corner, in world pixels; {0, 0} at first.")
    ZPROPERTY(tr_p, "Top-right corner, in world pixels; {0, 0} at first.")
    ZPROPERTY(bl_c, "Colour at the bottom-left corner, multiplying the picture; opaque white at first.")
    ZPROPERTY(br_c, "Colour at the bottom-right corner, multiplying the picture; opaque white at first.")
    ZPROPERTY(tl_c, "Colour at the top-left corner, multiplying the picture; opaque white at first.")
    ZPROPERTY(tr_c, "Colour at the top-right corner, multiplying the picture; opaque white at first.")
ZCLASS_END
