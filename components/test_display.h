// CTestDisplay: a filled rectangle centred on its game object, for scenes
// whose art does not exist yet. The rectangle is axis-aligned (the game
// object's angle is not applied) and drawn on layer `layer` (one outside
// 0..6 draws nothing).
#pragma once

#include "core/color.h"
#include "core/vector.h"
#include "world/camera.h"
#include "world/component.h"

class CTestDisplay : public Component {
    ZREFLECTED
    Vector_ offset{0.0f, 0.0f};           // added to the game object's position, pixels
    Color color{1.0f, 0.0f, 1.0f, 1.0f};  // opaque magenta
    float w = 10.0f;                      // pixels
    float h = 10.0f;
    CameraLayer layer = 4;  // camera layer, 0 to 6

    explicit CTestDisplay(GO* go);
    void render(Camera* camera) override;
};
