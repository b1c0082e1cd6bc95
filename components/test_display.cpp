// CTestDisplay: one frame rectangle per camera.
#include "components/test_display.h"

#include "core/zinder.h"
#include "render/sprite.h"
#include "world/camera.h"
#include "world/gameobject.h"

CTestDisplay::CTestDisplay(GO* owner) : Component(owner, PRIORITY_LATE) {}

void CTestDisplay::render(Camera* camera) {
    // A script's render(nil): nothing to draw into. The camera drops a
    // rectangle for a layer it does not have.
    if (!camera) return;
    Vector_ p;
    go->pos(&p);
    p.x += offset.x;
    p.y += offset.y;
    ColoredRect_* r = ZINDER->renderer->alloc_record<ColoredRect_>();
    r->rect = Rect_{p.x - 0.5f * w, p.y - 0.5f * h, p.x + 0.5f * w, p.y + 0.5f * h};
    r->color = color;
    camera->addRect(layer, r);
}

ZCLASS(CTestDisplay, Component,
       "A filled rectangle centred on its game object, for scenes whose art does not exist "
       "yet. It stays upright: the game object's angle is not applied.")
    ZPROPERTY(offset, "Pixels added to the game object's position for the centre; {0, 0} at first.")
    ZPROPERTY(color, "The fill colour; opaque magenta at first.")
    ZPROPERTY(w, "Width in pixels; 10 by default.")
    ZPROPERTY(h, "Height in pixels; 10 by default.")
    ZPROPERTY(layer,
              "Camera layer, 0 (underneath) to 6 (on top); 4 by default. Any other value "
              "is an error.")
ZCLASS_END
