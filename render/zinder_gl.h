// GL backend: GL state, shader programs and their uniform slots, the ring of
// streaming vertex buffers, and the GL initializer the platform renderer
// runs once its context exists.
#pragma once

class Renderer;

// Sets up GL state, the streaming buffers, the stock renderers, the viewport
// and the renderer's initial transform. Runs on the thread owning the context.
void renderer_gl_initialize(Renderer* renderer);
