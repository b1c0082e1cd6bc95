// Meshes.
//
//   Mesh          vertices (position, colour, optional texture coordinate)
//                 drawn as one batch of one primitive kind
//   CMesh         a component that draws one Mesh at its game object's
//                 position every frame
//   MeshRenderer  the renderable CMesh queues; uploads and draws a record
//
// Invariants: a mesh's points and colors always have the same length
// (every append adds to both); tcoords grows only through
// add_point_and_tcoord and is not emptied by clear(). A mesh is drawn
// textured only when it has an entry and at least one texture coordinate
// per point; otherwise it is drawn with its colours alone, so a draw never
// reads past an array.
//
// Index arguments from scripts outside 0 .. count - 1 are script errors.
#pragma once

#include <vector>

#include "core/color.h"
#include "core/matrix.h"
#include "core/ref.h"
#include "core/renderer.h"
#include "core/vector.h"
#include "render/spriteatlas.h"
#include "script/ooc.h"
#include "world/camera.h"
#include "world/component.h"

class Program;
class Texture;

// Primitive kinds of Mesh::type.
enum MeshType : int {
    MESH_LINES = 0,
    MESH_TRIANGLES = 1,
    MESH_LINE_STRIP = 2,
    // every other value: a line loop
};

class Mesh : public Object {
    ZREFLECTED
    std::vector<Vector_> points;
    std::vector<Color> colors;
    std::vector<Vector_> tcoords;  // 0..1 across the entry's rectangle
    SpriteAtlasEntry_* entry = nullptr;
    int type = MESH_TRIANGLES;

    Mesh() = default;

    void add_point(Vector_ p, Color c);
    void add_point_and_tcoord(Vector_ p, Color c, Vector_ t);
    int nverts() const { return int(points.size()); }
    // Empties points and colours; texture coordinates stay.
    void clear();
    Vector_ get_point(int i) const;
    Color get_color(int i) const;
    Vector_ get_tcoord(int i) const;
    // True when a draw would use the texture: an entry, and a texture
    // coordinate for every point.
    bool drawn_textured() const;
};

// What a CMesh hands its renderer for one frame: one frame-arena block,
// the record first, then the positions, the colours and (textured only)
// the texture coordinates already mapped into the entry's rectangle.
struct MeshDrawRecord {
    Vector_* points;  // world positions
    Color* colors;
    Vector_* tcoords;  // null: untextured
    Texture* texture;  // the entry's atlas texture (textured only)
    int n;
    int type;
};

class MeshRenderer : public Renderable {
    ZREFLECTED
    Program* plain = nullptr;     // per-vertex colours
    Program* textured = nullptr;  // colours times the texture

    MeshRenderer() = default;
    void render(void* record) override;
};

class CMesh : public Component {
    ZREFLECTED
    MeshRenderer* renderer;
    Ref<Mesh> mesh;
    Ref<Matrix44> tform;  // its 2x2 block turns and scales the points
    CameraLayer layer = 5;

    explicit CMesh(GO* go);
    ~CMesh() override;

    Mesh* get_mesh() const { return mesh.get(); }
    void set_mesh(Mesh* m) { mesh.reset(m); }
    Matrix44* get_tform() const { return tform.get(); }
    void set_tform(Matrix44* m) { tform.reset(m); }

    void render(Camera* camera) override;
};

// The frame record of `mesh` drawn at `pos` through `tform` (may be null);
// from the renderer's frame arena. Shared by CMesh and tests.
MeshDrawRecord* mesh_draw_record(const Mesh* mesh, const Vector_& pos, const Matrix44* tform);
