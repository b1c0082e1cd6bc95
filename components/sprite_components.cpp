// CStaticSprite and CColoredSprite: one frame sprite each per camera.
#include "components/sprite_components.h"

#include <cstdint>

#include "core/zinder.h"
#include "render/sprite.h"
#include "world/camera.h"
#include "world/gameobject.h"

CStaticSprite::CStaticSprite(GO* owner) : Component(owner, PRIORITY_LATE) {}

BaseSprite_* CStaticSprite::build_sprite() const {
    Vector_ p;
    go->pos(&p);
    BaseSprite_* s = make_sprite();
    sprite_fillfromentry(s, entry);
    s->x = sprite_field(p.x + offset.x);
    s->y = sprite_field(p.y + offset.y);
    s->origin_x = 0.5f;
    s->origin_y = 0.5f;
    s->angle = go->angle() + angle_offset;
    return s;
}

// A script may call render with nil for the camera: nothing to draw into.
// The camera drops sprites for a layer it does not have.
void CStaticSprite::render(Camera* camera) {
    if (!entry || !camera) return;
    camera->addSprite(layer, build_sprite());
}

CColoredSprite::CColoredSprite(GO* owner) : CStaticSprite(owner) {}

void CColoredSprite::render(Camera* camera) {
    if (!entry || !camera) return;
    BaseSprite_* s = build_sprite();
    s->color = color;
    s->w = sprite_field(w);
    s->h = sprite_field(h);
    camera->addColoredSprite(layer, s);
}

ZCLASS(CStaticSprite, Component)
    ZPROPERTY(offset)
    ZPROPERTY(entry)
    ZPROPERTY(angle_offset)
    ZPROPERTY(layer)
ZCLASS_END

ZCLASS(CColoredSprite, CStaticSprite)
    ZPROPERTY(color)
    ZPROPERTY(w)
    ZPROPERTY(h)
ZCLASS_END
