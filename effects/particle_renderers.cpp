// The stock particle renderers: frame records built on the game side,
// drawn with the particle programs on the render side.
#include "effects/particle_renderers.h"

#include <cstring>

#include "core/zinder.h"
#include "render/gl_ops.h"
#include "render/image.h"
#include "render/texture.h"
#include "render/zinder_gl.h"
#include "world/camera.h"

namespace {

// What the point and quad renderers draw: the live positions only.
struct PointRecord {
    // Written once by submit and read by render; scale and entry are copied in, so render uses the
    // values they had at submit.
    float scale;
    SpriteAtlasEntry_* entry;
    uint32_t count;
    Vector_ positions[1];  // `count` of them; room for the whole capacity
};

// What the coloured renderer draws: copies of whole arrays.
struct ColoredRecord {
    // Each pointer is a copy made with the renderer's alloc, holding `capacity` elements taken at
    // submit, so render reads these and not the definition.
    SpriteAtlasEntry_* entry;
    uint32_t capacity;
    Vector_* positions;
    float* scales;
    Color* colors;
    uint8_t* states;
};

// Quad corners as signs of the half size along x and y: two triangles
// counter-clockwise from the bottom-left. A corner on the left takes u0, on
// the right u1; at the bottom v0, at the top v1.
const int kCorners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {1, 1}, {-1, 1}, {-1, -1}};

// Loads the program through loader on the first call and stores it in *field for later calls; the
// program is made current on every call.
Program* current_program(Program** field, ProgramLoader loader) {
    if (!*field) *field = get_program(loader);
    (*field)->use();
    return *field;
}

// Binds the entry's texture; false when the atlas has none to bind.
bool bind_entry_texture(const SpriteAtlasEntry_* entry) {
    // Checks each link from the entry to the texture; each render method draws nothing when this
    // fails.
    if (!entry->atlas || !entry->atlas->image || !entry->atlas->image->texture) return false;
    entry->atlas->image->texture->bind();
    return true;
}

void set_mvp(Program* p) { gl_uniform_matrix(p, UNIFORM_MVP_MATRIX, ZINDER->renderer->transform); }

// Writes one quad: 6 positions and 6 texture coordinates.
inline void write_quad(float x, float y, float h, const SpriteAtlasEntry_* e, float*& pos, float*& tex) {
    // Each call advances pos and tex by 12 floats, 6 vertices of 2. With x 10, y 20 and h 4, the
    // first vertex is (6, 16) with (u0, v0) and the third is (14, 24) with (u1, v1).
    for (const auto& c : kCorners) {
        *pos++ = x + float(c[0]) * h;
        *pos++ = y + float(c[1]) * h;
        *tex++ = c[0] < 0 ? e->u0 : e->u1;
        *tex++ = c[1] < 0 ? e->v0 : e->v1;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Point sprites and quads from live positions

void P_ESSystemRenderer::submit(Camera* camera, int layer, SystemDefinition* def) {
    if (!entry || !camera || !def->data || !def->supports_feature(required_features())) return;
    Renderer* r = ZINDER->renderer;
    const uint32_t n = def->capacity;
    // One allocation holds the header and the positions. Sizing by the full capacity covers every
    // slot being live, and a capacity of 0 still reserves one element.
    auto* rec = static_cast<PointRecord*>(
        r->alloc(unsigned(offsetof(PointRecord, positions) + sizeof(Vector_) * (n ? n : 1))));
    rec->scale = scale;
    rec->entry = entry;
    const uint8_t* state = def->system_featurech(PF_ACTIVE);
    const Vector_* pos = def->system_featurev(PF_POSITION);
    uint32_t count = 0;
    // Only live slots are copied, packed from index 0, so render can stream the first count
    // entries without checking flags again.
    for (uint32_t i = 0; i < n; ++i)
        if (state[i]) rec->positions[count++] = pos[i];
    rec->count = count;
    camera->addRenderable(layer, this, rec);
}

void P_ESSystemRenderer::render(void* data) {
    const auto* rec = static_cast<const PointRecord*>(data);
    Program* p = current_program(&program, p_es_program_loader);
    // Without a texture nothing is drawn and no uniform is set.
    if (!bind_entry_texture(rec->entry)) return;
    gl_uniform_int(p, UNIFORM_TEXTURE_UNIT0, 0);
    set_mvp(p);
    const SpriteAtlasEntry_* e = rec->entry;
    gl_uniform_vec2(p, UNIFORM_TEX_TR, e->u0, e->v0);
    gl_uniform_vec2(p, UNIFORM_TEX_BL, e->u1, e->v1);
    // Scale 0.5 on a 32-wide entry gives a size of 16. The uniforms are set before the empty
    // check, so they are set even when nothing is drawn.
    const float size = rec->scale * float(e->w);
    gl_uniform_float(p, UNIFORM_SCALE, size);
    gl_point_size(size);
    if (rec->count == 0) return;

    // The other attributes are switched off, so only the streamed positions feed the points.
    gl_attribute_off(ATTRIB_TEX_COORD0);
    gl_attribute_off(ATTRIB_COLOR_COORD0);
    gl_attribute_off(ATTRIB_COLOR);
    gl_stream_attribute(ATTRIB_VERTEX, rec->positions, sizeof(Vector_) * size_t(rec->count), 2);
    gl_draw_vertices(PRIMITIVE_POINTS, int(rec->count));
    gl_attribute_off(ATTRIB_VERTEX);
}

void P_ES2SystemRenderer::render(void* data) {
    const auto* rec = static_cast<const PointRecord*>(data);
    Program* p = current_program(&program, p_es2_program_loader);
    if (!bind_entry_texture(rec->entry)) return;
    gl_uniform_int(p, UNIFORM_TEXTURE_UNIT0, 0);
    if (rec->count == 0) return;
    const SpriteAtlasEntry_* e = rec->entry;
    // h is half the side: a 32-wide entry at scale 1 gives h 16, a quad 32 world units across.
    const float h = float(e->w) * rec->scale * 0.5f;

    Renderer* r = ZINDER->renderer;
    GLMemory positions, texcoords;
    r->gl_bufinit(&positions);
    r->gl_bufinit(&texcoords);
    // 48 bytes per particle: 6 vertices of 2 floats of 4 bytes each; 10 particles need 480 bytes
    // in each buffer.
    const unsigned bytes = rec->count * 48u;
    auto* pos = static_cast<float*>(r->gl_claim(&positions, bytes));
    auto* tex = static_cast<float*>(r->gl_claim(&texcoords, bytes));
    // If either claim fails, both are released and nothing is drawn.
    if (!pos || !tex) {
        r->gl_unclaim(&positions);
        r->gl_unclaim(&texcoords);
        return;
    }
    for (uint32_t i = 0; i < rec->count; ++i)
        write_quad(rec->positions[i].x, rec->positions[i].y, h, e, pos, tex);
    set_mvp(p);
    gl_attribute_off(ATTRIB_COLOR_COORD0);
    gl_attribute_off(ATTRIB_COLOR);
    gl_attribute_buffer(ATTRIB_VERTEX, positions, 2);
    r->gl_unclaim(&positions);
    gl_attribute_buffer(ATTRIB_TEX_COORD0, texcoords, 2);
    r->gl_unclaim(&texcoords);
    // Six vertices per particle, two triangles each.
    gl_draw_vertices(PRIMITIVE_TRIANGLES, int(rec->count * 6));
    gl_attribute_off(ATTRIB_TEX_COORD0);
    gl_attribute_off(ATTRIB_VERTEX);
}

// ---------------------------------------------------------------------------
// Coloured quads from whole arrays

void PSC_E2SystemRenderer::submit(Camera* camera, int layer, SystemDefinition* def) {
    // Same early return as the point renderer; otherwise the four arrays are copied whole, free
    // slots included, and render picks the live ones from the copied flags.
    if (!entry || !camera || !def->data || !def->supports_feature(required_features())) return;
    Renderer* r = ZINDER->renderer;
    const uint32_t n = def->capacity;
    auto* rec = r->alloc_record<ColoredRecord>();
    rec->entry = entry;
    rec->capacity = n;
    // Allocates at least one element, so a capacity of 0 still gets a pointer, but copies exactly
    // n; the states copy is 1 byte per element.
    auto copy = [r, n](const void* from, size_t element) {
        void* to = r->alloc(unsigned(element * (n ? n : 1)));
        memcpy(to, from, element * n);
        return to;
    };
    rec->positions = static_cast<Vector_*>(copy(def->system_featurev(PF_POSITION), sizeof(Vector_)));
    rec->scales = static_cast<float*>(copy(def->system_featuref(PF_SCALE), sizeof(float)));
    rec->colors = static_cast<Color*>(copy(def->system_featurec(PF_COLOR), sizeof(Color)));
    rec->states = static_cast<uint8_t*>(copy(def->system_featurech(PF_ACTIVE), 1));
    camera->addRenderable(layer, this, rec);
}

void PSC_E2SystemRenderer::render(void* data) {
    const auto* rec = static_cast<const ColoredRecord*>(data);
    Program* p = current_program(&program, pc_es2_program_loader);
    if (!bind_entry_texture(rec->entry)) return;
    gl_uniform_int(p, UNIFORM_TEXTURE_UNIT0, 0);
    uint32_t live = 0;
    // Live slots are counted first so the three buffers can be claimed at their exact size.
    for (uint32_t i = 0; i < rec->capacity; ++i) live += rec->states[i] ? 1 : 0;
    if (live == 0) return;

    const SpriteAtlasEntry_* e = rec->entry;
    Renderer* r = ZINDER->renderer;
    GLMemory positions, texcoords, colors;
    r->gl_bufinit(&positions);
    r->gl_bufinit(&texcoords);
    r->gl_bufinit(&colors);
    // Per live particle, 6 vertices of 2 floats for position and for texture, and of 4 for colour;
    // 10 live particles need 480, 480 and 960 bytes.
    auto* pos = static_cast<float*>(r->gl_claim(&positions, live * 6u * 2u * sizeof(float)));
    auto* tex = static_cast<float*>(r->gl_claim(&texcoords, live * 6u * 2u * sizeof(float)));
    auto* col = static_cast<float*>(r->gl_claim(&colors, live * 6u * 4u * sizeof(float)));
    if (!pos || !tex || !col) {
        r->gl_unclaim(&positions);
        r->gl_unclaim(&texcoords);
        r->gl_unclaim(&colors);
        return;
    }
    const float half_w = 0.5f * float(e->w);
    // Skips free slots just as the count did, so the writes fill the buffers exactly.
    for (uint32_t i = 0; i < rec->capacity; ++i) {
        if (!rec->states[i]) continue;
        // Each particle has its own size: scale 0.5 on a 64-wide entry gives a half side of 16, a
        // quad 32 units across.
        write_quad(rec->positions[i].x, rec->positions[i].y, rec->scales[i] * half_w, e, pos, tex);
        const Color& c = rec->colors[i];
        // The particle's colour is repeated on all six vertices, so the quad is tinted evenly.
        for (int v = 0; v < 6; ++v) {
            *col++ = c.r;
            *col++ = c.g;
            *col++ = c.b;
            *col++ = c.a;
        }
    }
    set_mvp(p);
    gl_attribute_off(ATTRIB_COLOR_COORD0);
    gl_attribute_buffer(ATTRIB_VERTEX, positions, 2);
    r->gl_unclaim(&positions);
    gl_attribute_buffer(ATTRIB_COLOR, colors, 4);
    r->gl_unclaim(&colors);
    gl_attribute_buffer(ATTRIB_TEX_COORD0, texcoords, 2);
    r->gl_unclaim(&texcoords);
    gl_draw_vertices(PRIMITIVE_TRIANGLES, int(live * 6));
    gl_attribute_off(ATTRIB_TEX_COORD0);
    gl_attribute_off(ATTRIB_COLOR);
    gl_attribute_off(ATTRIB_VERTEX);
}

// ---------------------------------------------------------------------------
// Script surfaces: made only by a sysdef table.

Object* P_ESSystemRenderer::CreateInstance(Object*) { return new P_ESSystemRenderer(); }
// The owner argument is ignored; a renderer is given its definition in each submit call.
Object* P_ES2SystemRenderer::CreateInstance(Object*) { return new P_ES2SystemRenderer(); }
Object* PSC_E2SystemRenderer::CreateInstance(Object*) { return new PSC_E2SystemRenderer(); }

ZCLASS_OWN_FACTORY(P_ESSystemRenderer, SystemRenderer,
                   "Draws each live particle as `entry`'s picture on a square of `scale` times "
                   "the picture's width in screen pixels, whatever the camera's zoom (point "
                   "sprites). Particles' colours and size factors are not used. Needs "
                   "positions (PSBoxInitializer).")
    ZPROPERTY(entry, "The atlas picture to draw; nil (the default) draws nothing.")
    ZPROPERTY(scale, "Size factor on the picture's width; 1 by default.")
ZCLASS_END
ZCLASS_OWN_FACTORY(P_ES2SystemRenderer, P_ESSystemRenderer,
                   "Like P_ESSystemRenderer, but each particle is a square in world units, "
                   "`scale` times the picture's width on a side, so it follows the camera's "
                   "zoom. Particles' colours and size factors are not used.")
ZCLASS_END
ZCLASS_OWN_FACTORY(PSC_E2SystemRenderer, SystemRenderer,
                   "Draws each live particle as `entry`'s picture on a square in world units, the "
                   "picture's width times the particle's size factor on a side, multiplied by "
                   "the particle's colour. Needs positions (PSBoxInitializer), size factors "
                   "(PSRandScaleInitializer or PSTimeAlphaUpdater) and colours (a colour "
                   "initializer).")
    ZPROPERTY(entry, "The atlas picture to draw; nil (the default) draws nothing.")
ZCLASS_END
