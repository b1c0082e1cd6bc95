// Meshes, the mesh component and its renderer.
#include "effects/mesh.h"

#include <cmath>

#include "core/zinder.h"
#include "render/gl_ops.h"
#include "render/image.h"
#include "render/texture.h"
#include "render/zinder_gl.h"
#include "world/camera.h"
#include "world/gameobject.h"

namespace {

// Index arguments: in range or a script error naming the range.
void check_index(long i, size_t count, const char* what) {
    // The negative test comes first, so the cast to size_t never turns a negative index into a
    // huge one; with 3 entries, index 3 or -1 both fail, and the message reads "0 to 2".
    if (i < 0 || size_t(i) >= count) {
        // With no entries, count - 1 would wrap to the largest size_t, so an empty array gets its
        // own message instead of a range.
        if (count == 0) script_error("%s index %ld out of range (there are none)", what, i);
        script_error("%s index %ld out of range (0 to %zu)", what, i, count - 1);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Mesh

void Mesh::add_point(Vector_ p, Color c) {
    // Every append goes through here, so points and colors always grow together and stay the same
    // length.
    points.push_back(p);
    colors.push_back(c);
}

void Mesh::add_point_and_tcoord(Vector_ p, Color c, Vector_ t) {
    add_point(p, c);
    // Texture coordinates pair with points by position, not by which call added them: a mesh built
    // with add_point then add_point_and_tcoord gives point 1's coordinate to point 0.
    tcoords.push_back(t);
}

// tcoords is left as it is, so coordinates from before the clear pair with the next points added.
void Mesh::clear() {
    points.clear();
    colors.clear();
}

Vector_ Mesh::get_point(int i) const {
    // The int index is range-checked against the vector before it is used, so a script's bad index
    // is an error, not a read past the end.
    check_index(i, points.size(), "point");
    return points[size_t(i)];
}

Color Mesh::get_color(int i) const {
    check_index(i, colors.size(), "colour");
    return colors[size_t(i)];
}

Vector_ Mesh::get_tcoord(int i) const {
    check_index(i, tcoords.size(), "texture coordinate");
    return tcoords[size_t(i)];
}

// The empty test matters for a mesh with no points, where 0 >= 0 alone would report textured;
// extra coordinates are allowed, but 3 points with 2 coordinates draw untextured.
bool Mesh::drawn_textured() const { return entry && !tcoords.empty() && tcoords.size() >= points.size(); }

// ---------------------------------------------------------------------------
// Drawing

MeshDrawRecord* mesh_draw_record(const Mesh* mesh, const Vector_& pos, const Matrix44* tform) {
    const int n = mesh->nverts();
    const bool textured = mesh->drawn_textured();
    const size_t un = size_t(n);
    // One arena block holds the record, then n points, n colours and, for a textured draw only, n
    // texture coordinates, so the renderer reads every array from a single allocation.
    const size_t bytes = sizeof(MeshDrawRecord) + un * sizeof(Vector_) + un * sizeof(Color) +
                         (textured ? un * sizeof(Vector_) : 0);
    auto* block = static_cast<char*>(ZINDER->renderer->alloc(unsigned(bytes)));
    auto* rec = reinterpret_cast<MeshDrawRecord*>(block);
    rec->points = reinterpret_cast<Vector_*>(block + sizeof(MeshDrawRecord));
    // The pointer arithmetic counts in Vector_ units, so the colours start right after the n
    // points; the texture coordinates likewise start after the n colours.
    rec->colors = reinterpret_cast<Color*>(rec->points + n);
    rec->tcoords = textured ? reinterpret_cast<Vector_*>(rec->colors + n) : nullptr;
    rec->texture = nullptr;
    rec->n = n;
    rec->type = mesh->type;

    for (size_t i = 0; i < un; ++i) {
        Vector_ p = mesh->points[i];
        // tform acts on the mesh-local point before pos is added, so the game object's position
        // itself is never transformed.
        if (tform) tform->vmult(&p, &p);
        rec->points[i] = Vector_{pos.x + p.x, pos.y + p.y};
        rec->colors[i] = mesh->colors[i];
    }
    if (textured) {
        const SpriteAtlasEntry_* e = mesh->entry;
        for (size_t i = 0; i < un; ++i) {
            const Vector_& t = mesh->tcoords[i];
            // Maps 0..1 across the entry's rectangle: t = (0.5, 0) gives the midpoint between u0
            // and u1, at v0.
            rec->tcoords[i] = Vector_{e->u0 + (e->u1 - e->u0) * t.x, e->v0 + (e->v1 - e->v0) * t.y};
        }
        if (e->atlas && e->atlas->image) rec->texture = e->atlas->image->texture;
        // No texture to bind: drawn with the colours alone.
        if (!rec->texture) rec->tcoords = nullptr;
    }
    return rec;
}

namespace {

// Any type outside the three named kinds draws as a line loop, as MeshType documents.
Primitive primitive(int type) {
    switch (type) {
        case MESH_LINES:
            return PRIMITIVE_LINES;
        case MESH_TRIANGLES:
            return PRIMITIVE_TRIANGLES;
        case MESH_LINE_STRIP:
            return PRIMITIVE_LINE_STRIP;
        default:
            return PRIMITIVE_LINE_LOOP;
    }
}

// Claims a streaming buffer, copies `bytes` in and points `attribute` at it.
void stream(Renderer* r, int attribute, const void* data, unsigned bytes, int floats) {
    GLMemory m;
    r->gl_bufinit(&m);
    void* to = r->gl_claim(&m, bytes);
    // The copy happens only when the claim returns memory; the attribute is pointed at the buffer
    // either way.
    if (to) memcpy(to, data, bytes);
    gl_attribute_buffer(attribute, m, floats);
    r->gl_unclaim(&m);
}

}  // namespace

void MeshRenderer::render(void* data) {
    const auto* rec = static_cast<const MeshDrawRecord*>(data);
    // A null or empty record draws nothing and leaves the GL state untouched.
    if (!rec || rec->n <= 0) return;
    const bool textured = rec->tcoords != nullptr;
    Program** slot = textured ? &this->textured : &plain;
    // Each program kind is loaded once, on its first draw, and cached in its own slot from then
    // on.
    if (!*slot) *slot = get_program(textured ? vertcolortex_program_loader : vertcolor_program_loader);
    Program* p = *slot;
    p->use();

    Renderer* r = ZINDER->renderer;
    const unsigned n = unsigned(rec->n);
    // Arrays a previous draw left enabled would point at buffers sized for
    // that draw; this program reads only its own.
    gl_attribute_off(ATTRIB_COLOR_COORD0);
    // 8 * n bytes are two floats per point and 16 * n are four per colour, matching the float
    // counts passed.
    stream(r, ATTRIB_VERTEX, rec->points, 8 * n, 2);
    stream(r, ATTRIB_COLOR, rec->colors, 16 * n, 4);
    if (textured) {
        stream(r, ATTRIB_TEX_COORD0, rec->tcoords, 8 * n, 2);
        // The sampler reads unit 0, so the texture bound next must be the one the record carries.
        gl_uniform_int(p, UNIFORM_TEXTURE_UNIT0, 0);
        rec->texture->bind();
    } else {
        // An untextured draw turns the texture-coordinate array off, so the program never reads a
        // buffer left behind by an earlier textured draw.
        gl_attribute_off(ATTRIB_TEX_COORD0);
    }
    gl_uniform_matrix(p, UNIFORM_MVP_MATRIX, r->transform);
    gl_draw_vertices(primitive(rec->type), int(n));
    // Other programs do not read the colour array; leave it off for them.
    gl_attribute_off(ATTRIB_COLOR);
}

// ---------------------------------------------------------------------------
// CMesh

CMesh::CMesh(GO* owner) : Component(owner, PRIORITY_LATE), renderer(new MeshRenderer()) {}

// The MeshRenderer is made by the constructor and released here through destroy.
CMesh::~CMesh() { renderer->destroy(); }

void CMesh::render(Camera* camera) {
    // Without a mesh or a camera, nothing is queued for this frame.
    if (!mesh || !camera) return;
    Vector_ pos;
    go->pos(&pos);
    // A new record is built from the mesh on every frame, so changes to the mesh appear on the
    // next draw.
    camera->addRenderable(layer, renderer, mesh_draw_record(mesh.get(), pos, tform.get()));
}

// ---------------------------------------------------------------------------
// Script surfaces

ZCLASS(Mesh, Object,
       "Points with colours (and optional texture coordinates) joined as lines or triangles, "
       "drawn by a CMesh; `LightCaster:compute_light_mesh` fills one. Make one with "
       "`game:create_object(\"Mesh\")`. Positions are world units relative to the CMesh's game "
       "object. It is drawn textured only when it has an `entry` and a texture coordinate for "
       "every point, otherwise with its colours alone.")
    ZPROPERTY(entry,
              "The atlas picture texture coordinates refer to; nil (the default) draws the "
              "colours alone.")
    ZPROPERTY(type,
              "How the points are joined: 0 lines (each pair), 1 triangles (each three; the "
              "default), 2 one line through them all; any other value a closed line loop.")
    ZMETHOD(add_point, "(pos, color) Appends a point with its colour and no texture coordinate.")
    ZMETHOD(add_point_and_tcoord,
            "(pos, color, tcoord) Appends a point with its colour and texture coordinate: {0, 0} "
            "is the bottom left of `entry`'s picture, {1, 1} its top right.")
    ZMETHOD(nverts, "The number of points.")
    ZMETHOD(clear,
            "Removes every point and colour. Texture coordinates stay, and points added "
            "afterwards are paired with them first, in order: to refill a textured mesh with new "
            "coordinates, use a new Mesh.")
    ZMETHOD(get_point, "(i) Point `i`, counting from 0. Errors when there is no such point.")
    ZMETHOD(get_color, "(i) The colour of point `i`, counting from 0. Errors when there is no such point.")
    ZMETHOD(get_tcoord,
            "(i) Texture coordinate `i`, counting from 0 (these are counted apart from the points "
            "and outlive `clear`). Errors when there is no such coordinate.")
ZCLASS_END

ZCLASS(MeshRenderer, Renderable,
       "What a CMesh queues to draw its mesh each frame; scripts have no use for one of their "
       "own.")
ZCLASS_END

ZCLASS(CMesh, Component,
       "Draws a Mesh at its game object's position every frame, turned and scaled by `tform` "
       "but not by the game object's angle. The mesh is copied each time it is drawn, so "
       "changes to it show at once.")
    ZGETSET(mesh, get_mesh, set_mesh, "The Mesh to draw; nil (nothing drawn) by default.")
    ZGETSET(tform, get_tform, set_tform,
            "A Matrix44 whose upper-left 2x2 block turns and scales the mesh's points before they "
            "are placed at the game object (its translation is ignored); nil (the default) leaves "
            "them as they are.")
    ZPROPERTY(layer,
              "Camera layer to draw on, 0 (drawn first, at the back) to 6 (last, in front); 5 by "
              "default. Any other value is an error.")
ZCLASS_END
