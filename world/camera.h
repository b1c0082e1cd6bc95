// Camera: the component that collects what a world's components draw in a
// frame and hands it to the renderer. This is the placeholder that worlds
// and scripts can already rely on: it sits on every world's stage (the
// script global `camera`), links itself into its world's cameras, keeps a
// viewport, and is called once per frame by the render pass; it draws
// nothing yet.
#pragma once

#include "core/rect.h"
#include "world/component.h"

class Camera : public Component {
    ZREFLECTED
    Link_<Camera> node;  // in the world's cameras
    Rect_ viewport{0, 0, 0, 0};  // x, y, width, height in pixels

    explicit Camera(void* go);
    ~Camera() override;

    // Hands the frame's lists to the renderer (nothing yet).
    void enqueue() {}
};
