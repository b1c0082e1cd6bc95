// CSpriterSprite: the clock and the per-frame pose.
#include "effects/spriter_sprite.h"

#include <cstdint>

#include "effects/spriter.h"
#include "world/camera.h"
#include "world/gameobject.h"

CSpriterSprite::CSpriterSprite(GO* owner) : Component(owner, PRIORITY_LATE) {}

// The clock is never wrapped here; a negative time_scale runs it backwards, below zero too.
void CSpriterSprite::update(float dt) { current_time += dt * time_scale; }

// The clock's milliseconds, truncated toward zero to 32 bits; their low 16
// bits are handed on. A clock beyond what 32 bits hold (or not a number)
// hands on 0.
static uint16_t clock_millis(float seconds) {
    double ms = double(seconds) * 1000.0;
    // The negated test also turns away NaN, for which both comparisons are false.
    if (!(ms > -2147483648.0 && ms < 2147483648.0)) return 0;
    // For example, 70 s is 70000 ms, whose low 16 bits give 4464; -0.5 s is -500 ms, which wraps
    // to 65036.
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(ms)));
}

// Nothing is drawn without an animation, a camera, or a sprite list for the layer; otherwise the
// posed sprites go at the front of that layer's list.
void CSpriterSprite::render(Camera* camera) {
    if (!animation || !camera) return;
    BaseSprite_** list = camera->sprite_list(layer);
    if (!list) return;
    Vector_ p;
    go->pos(&p);
    // The offset is added unturned, in world units, to the object's position.
    p.x += offset.x;
    p.y += offset.y;
    *list = spriter_append(*list, animation, &p, scale_x, scale_y, clock_millis(current_time));
}

ZCLASS(CSpriterSprite, Component,
       "Plays a skeletal animation (from `game:animation`) at its game object's position, on a "
       "clock of its own. It is not turned with the game object; a negative `scale_x` mirrors "
       "it.")
    ZPROPERTY(animation,
              "The animation to play; nil (nothing drawn) by default. Changing it keeps "
              "`current_time`.")
    ZPROPERTY(offset,
              "Where the animation is placed, relative to the game object, in world units; "
              "{0, 0} by default.")
    ZPROPERTY(layer,
              "Camera layer to draw on, 0 (drawn first, at the back) to 6 (last, in front); 3 by "
              "default. Any other value is an error.")
    ZPROPERTY(current_time,
              "The clock in seconds; every update adds the world's dt times `time_scale`. Set it "
              "to jump (0 restarts). A looping animation wraps it by its length, another holds "
              "its last pose; but only the clock's milliseconds modulo 65536 are used, so every "
              "65.536 seconds a held animation plays again and a looping one may jump.")
    ZPROPERTY(time_scale,
              "How fast the clock runs: 1 (the default) as the world's time, 0 paused, 2 twice "
              "as fast; negative runs it backwards.")
    ZPROPERTY(scale_x, "Horizontal size factor, 1 by default; negative mirrors left to right.")
    ZPROPERTY(scale_y, "Vertical size factor, 1 by default; negative mirrors top to bottom.")
ZCLASS_END
