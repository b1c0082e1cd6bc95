// The stock particle renderers. Each draws one atlas entry per live
// particle (a slot whose state is not 0), in slot order, so with blending
// the highest slot is drawn last:
//
//   P_ESSystemRenderer    point sprites, all w x scale pixels across
//   P_ES2SystemRenderer   the same record drawn as textured quads
//   PSC_E2SystemRenderer  textured quads sized by each particle's scale and
//                         multiplied by its colour
//
// submit() copies what it needs from the particle storage into records in
// the renderer's frame arena and queues them on the camera layer; render()
// draws them on the render side. A renderer without an `entry` draws
// nothing; so does one whose definition lacks a feature it reads (a sysdef
// table refuses such a definition up front).
#pragma once

#include "effects/psystem.h"
#include "render/spriteatlas.h"

class Program;

class P_ESSystemRenderer : public SystemRenderer {
    ZREFLECTED
    SpriteAtlasEntry_* entry = nullptr;
    float scale = 1.0f;
    Program* program = nullptr;

    P_ESSystemRenderer() = default;
    uint32_t required_features() const override { return PF_ACTIVE | PF_POSITION; }
    void submit(Camera* camera, int layer, SystemDefinition* def) override;
    void render(void* record) override;  // point sprites
};

class P_ES2SystemRenderer : public P_ESSystemRenderer {
    ZREFLECTED
    P_ES2SystemRenderer() = default;
    void render(void* record) override;  // two triangles per particle
};

class PSC_E2SystemRenderer : public SystemRenderer {
    ZREFLECTED
    SpriteAtlasEntry_* entry = nullptr;
    Program* program = nullptr;

    PSC_E2SystemRenderer() = default;
    uint32_t required_features() const override { return PF_ACTIVE | PF_POSITION | PF_SCALE | PF_COLOR; }
    void submit(Camera* camera, int layer, SystemDefinition* def) override;
    void render(void* record) override;
};
