// CSpriterSprite: a skeletal animation drawn at its game object's position
// every frame, on a clock the component advances itself.
//
// The clock (`current_time`, seconds) grows by dt x time_scale every update
// and is never wrapped here; the hand-over to the animation takes its
// milliseconds modulo 65536, and the animation wraps or holds them by its
// own length. The game object's angle is not applied. Without an animation
// nothing is drawn (and reading `animation` gives nil). The component owns
// nothing: the animation belongs to the game's entity cache.
#pragma once

#include "core/vector.h"
#include "world/camera.h"
#include "world/component.h"
#include "world/animation_value.h"

class CSpriterSprite : public Component {
    ZREFLECTED
    Animation* animation = nullptr;
    Vector_ offset{0.0f, 0.0f};
    CameraLayer layer = 3;  // camera layer whose plain sprite list gets the sprites
    float current_time = 0.0f;
    float time_scale = 1.0f;
    float scale_x = 1.0f;
    float scale_y = 1.0f;

    explicit CSpriterSprite(GO* go);
    void update(float dt) override;
    void render(Camera* camera) override;
};
