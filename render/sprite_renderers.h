// The five stock renderers: three draw a sprite list in one draw call, two
// draw one ColoredRect_. The GL initializer makes one of each into the
// renderer's fields; scripts may create and subclass them like any class.
//
// Each fetches its program on its first draw and keeps it. A sprite list is
// drawn in list order (later sprites paint over earlier ones), each sprite
// with its own texture: one draw call per run of sprites sharing a texture,
// so a list from one atlas is one draw call.
#pragma once

#include "core/renderer.h"
#include "script/ooc.h"

class Program;

// Sprite list, axis-aligned: (x, y) is each sprite's bottom-left corner;
// angle and origin are ignored. render(BaseSprite_* list).
class BaseSpriteListRenderer : public Renderable {
    ZREFLECTED
public:
    Program* program = nullptr;
    BaseSpriteListRenderer() = default;
    void render(void* list) override;
};

// Sprite list, each sprite turned by its angle about its pivot (x, y).
// A null list draws nothing. render(BaseSprite_* list).
class SpriteListRenderer : public Renderable {
    ZREFLECTED
public:
    Program* program = nullptr;
    SpriteListRenderer() = default;
    void render(void* list) override;
};

// As SpriteListRenderer, each sprite's texels multiplied by its colour.
class ColoredSpriteListRenderer : public Renderable {
    ZREFLECTED
public:
    Program* program = nullptr;
    ColoredSpriteListRenderer() = default;
    void render(void* list) override;
};

// The outline of one rectangle, one pixel wide. render(ColoredRect_*).
class RectRenderer : public Renderable {
    ZREFLECTED
public:
    Program* program = nullptr;
    RectRenderer() = default;
    void render(void* rect) override;
};

// One rectangle filled with its colour. render(ColoredRect_*).
class FilledRectRenderer : public Renderable {
    ZREFLECTED
public:
    Program* program = nullptr;
    FilledRectRenderer() = default;
    void render(void* rect) override;
};

// Makes the stock renderers the renderer does not have yet (run by the GL
// initializer, so running it again keeps the ones already there).
void renderer_make_stock_renderers(Renderer* renderer);
