// The sprite components: a picture from a sprite atlas on a game object,
// every frame. Each render builds one frame sprite from the atlas entry,
// centred on the game object's position (plus `offset`) and turned by its
// angle (plus `angle_offset`), and pushes it on one of the camera's lists of
// layer `layer`. They keep no GPU state and own nothing: the entry belongs
// to its atlas, the sprite to the frame.
//
// A component whose `entry` is unset, or whose `layer` is outside 0..6,
// draws nothing.
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "render/spriteatlas.h"
#include "world/camera.h"
#include "world/component.h"

// One atlas picture, drawn by the camera's plain sprite list.
class CStaticSprite : public Component {
    ZREFLECTED
    Vector_ offset{0.0f, 0.0f};          // added to the game object's position, pixels
    SpriteAtlasEntry_* entry = nullptr;  // the picture
    float angle_offset = 0.0f;           // added to the game object's angle, radians
    CameraLayer layer = 4;                       // camera layer, 0 to 6
    Vector_ parallax{1.0f, 1.0f};        // scrolls by this times the camera's movement
    Vector_ parallax_origin{0.0f, 0.0f};  // the view centre at which parallax shifts nothing

    explicit CStaticSprite(GO* go);
    void render(Camera* camera) override;

protected:
    // The sprite of this frame for `camera`: the entry's picture at the
    // game object's position plus offset plus the camera's parallax shift
    // (each truncated toward zero), pivot at its centre, turned by the game
    // object's angle plus angle_offset.
    BaseSprite_* build_sprite(const Camera* camera) const;
};

// The same picture multiplied by a tint colour and drawn at an explicit
// size, through the camera's coloured sprite list.
class CColoredSprite : public CStaticSprite {
    ZREFLECTED
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    // Drawn size in pixels, truncated toward zero; a script sets both
    // before the first frame (until then the sprite has no area).
    float w = 0.0f;
    float h = 0.0f;

    explicit CColoredSprite(GO* go);
    void render(Camera* camera) override;
};
