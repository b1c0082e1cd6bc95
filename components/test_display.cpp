// CTestDisplay: one frame rectangle per camera.
#include "components/test_display.h"

#include "core/zinder.h"
#include "render/sprite.h"
#include "world/camera.h"
#include "world/gameobject.h"

CTestDisplay::CTestDisplay(void* owner) : Component(static_cast<GO*>(owner), PRIORITY_LATE) {}

void CTestDisplay::render(Camera* camera) {
    if (!camera) return;  // a script's render(nil)
    Vector_ p;
    go->pos(&p);
    p.x += offset.x;
    p.y += offset.y;
    ColoredRect_* r = ZINDER->renderer->alloc_record<ColoredRect_>();
    r->rect = Rect_{p.x - 0.5f * w, p.y - 0.5f * h, p.x + 0.5f * w, p.y + 0.5f * h};
    r->color = color;
    camera->addRect(&camera->rects[layer], r);
}

ZCLASS(CTestDisplay, Component)
    ZPROPERTY(offset)
    ZPROPERTY(color)
    ZPROPERTY(w)
    ZPROPERTY(h)
    ZPROPERTY(layer)
ZCLASS_END
