// CSpriterSprite: the clock and the per-frame pose.
#include "effects/spriter_sprite.h"

#include <cstdint>

#include "effects/spriter.h"
#include "world/camera.h"
#include "world/gameobject.h"

CSpriterSprite::CSpriterSprite(GO* owner) : Component(owner, PRIORITY_LATE) {}

void CSpriterSprite::update(float dt) { current_time += dt * time_scale; }

// The clock's milliseconds, truncated toward zero to 32 bits; their low 16
// bits are handed on. A clock beyond what 32 bits hold (or not a number)
// hands on 0.
static uint16_t clock_millis(float seconds) {
    double ms = double(seconds) * 1000.0;
    if (!(ms > -2147483648.0 && ms < 2147483648.0)) return 0;
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(ms)));
}

void CSpriterSprite::render(Camera* camera) {
    if (!animation || !camera) return;
    BaseSprite_** list = camera->sprite_list(layer);
    if (!list) return;
    Vector_ p;
    go->pos(&p);
    p.x += offset.x;
    p.y += offset.y;
    *list = spriter_append(*list, animation, &p, scale_x, scale_y, clock_millis(current_time));
}

ZCLASS(CSpriterSprite, Component)
    ZPROPERTY(animation)
    ZPROPERTY(offset)
    ZPROPERTY(layer)
    ZPROPERTY(current_time)
    ZPROPERTY(time_scale)
    ZPROPERTY(scale_x)
    ZPROPERTY(scale_y)
ZCLASS_END
