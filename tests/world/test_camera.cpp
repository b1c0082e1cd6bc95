// Cameras without GL: what a camera hands to the renderer and in which
// order, what the world's render pass asks of its cameras, the camera's
// coroutines, and its matrix and viewport as scripts see them. A renderer
// that records renderable commands instead of running them stands in for
// the GL one; the pixels are the components tests' business.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/zinder.h"
#include "render/sprite.h"
#include "support/game_test.h"

namespace {

// Runs frame commands inline and writes down every renderable command by
// name ("params" for a camera's parameters, the stock renderer's name, or
// "other") with its data. The records themselves go with their frame, so a
// parameter command's matrix and viewport are copied as they are queued.
class RecordingRenderer : public TestRenderer {
public:
    struct Entry {
        std::string name;
        Renderable* renderable;
        void* data;
        float transform[16];
        Rect_ viewport;
    };
    std::vector<Entry> entries;
    Renderable stock[5];

    explicit RecordingRenderer(Zinder* engine) : TestRenderer(engine) {
        base_sprite_list_renderer = &stock[0];
        sprite_list_renderer = &stock[1];
        colored_sprite_list_renderer = &stock[2];
        rect_renderer = &stock[3];
        filled_rect_renderer = &stock[4];
    }
    using Renderer::enqueue;
    void enqueue(CommandFn fn, void* arg) override {
        if (fn != &Renderer::_renderer_renderables) {
            fn(arg);
            return;
        }
        for (auto* rc = static_cast<RenderableCommand*>(arg); rc; rc = rc->next) {
            Entry e{name_of(rc->renderable), rc->renderable, rc->data, {}, Rect_{}};
            if (auto* p = dynamic_cast<SetCameraParams*>(rc->renderable)) {
                std::copy(p->transform.m, p->transform.m + 16, e.transform);
                e.viewport = p->viewport;
            }
            entries.push_back(e);
        }
    }

    std::string name_of(Renderable* r) const {
        if (dynamic_cast<SetCameraParams*>(r)) return "params";
        const char* names[5] = {"base", "sprites", "colored", "outline", "filled"};
        for (int i = 0; i < 5; ++i)
            if (r == &stock[i]) return names[i];
        return "other";
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Entry& e : entries) out.push_back(e.name);
        return out;
    }
};

using Names = std::vector<std::string>;

class CameraTest : public WorldTest {
protected:
    // A recorder of the test's own, installed by SetUp before the world is
    // made. Renderers are never deleted by the engine; its arenas go with
    // the process.
    RecordingRenderer* rec = new RecordingRenderer(test_engine());
    Renderer* frame_renderer() override { return rec; }

    // The stage's camera, taking things to draw as in the render pass: these
    // tests fill its lists themselves.
    Camera* stage_camera() {
        Camera* c = list_first<Camera>(world->cameras);
        c->accepting = true;
        return c;
    }

    BaseSprite_* sprite() {
        BaseSprite_* s = make_sprite();
        s->texture = nullptr;
        return s;
    }
    ColoredRect_* rect() { return ZINDER->renderer->alloc_record<ColoredRect_>(); }
};

// Within a layer: renderables, base sprites, plain sprites, coloured
// sprites, then one command per rectangle; layers from 0 up; the newest
// entry of every list first; the lists empty afterwards.
TEST_F(CameraTest, EnqueueHandsOverLayerByLayerInAFixedOrder) {
    Camera* c = stage_camera();
    Renderable chain_a, chain_b;
    FrameScope f;
    // Added out of order on purpose: layer 4 first, then layer 3, then 0.
    ColoredRect_* r1 = rect();
    ColoredRect_* r2 = rect();
    c->addRect(&c->rects[4], r1);
    c->addRect(&c->rects[4], r2);
    BaseSprite_* colored = sprite();
    c->add_sprite(&c->colored_sprites[4], colored);
    BaseSprite_* a = sprite();
    BaseSprite_* b = sprite();
    c->add_sprite(&c->sprites[4], a);
    c->add_sprite(&c->sprites[4], b);
    int data_a = 0, data_b = 0;
    c->addRenderable(4, &chain_a, &data_a);
    c->addRenderable(4, &chain_b, &data_b);
    ColoredRect_* under = rect();
    c->addRect(&c->rects[3], under);
    BaseSprite_* base = sprite();
    c->add_sprite(&c->base_sprites[0], base);

    c->enqueue();

    EXPECT_EQ(rec->names(), (Names{"params", "base", "filled", "other", "other", "sprites", "colored",
                                   "filled", "filled"}));
    ASSERT_EQ(rec->entries.size(), 9u);
    EXPECT_EQ(rec->entries[0].data, nullptr);
    EXPECT_EQ(rec->entries[1].data, base);
    EXPECT_EQ(rec->entries[2].data, under);
    // The renderables' chain is one command, newest first.
    EXPECT_EQ(rec->entries[3].renderable, &chain_b);
    EXPECT_EQ(rec->entries[3].data, &data_b);
    EXPECT_EQ(rec->entries[4].renderable, &chain_a);
    // One list, headed by the sprite pushed last, counting both.
    EXPECT_EQ(rec->entries[5].data, b);
    EXPECT_EQ(b->count, 2);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(rec->entries[6].data, colored);
    EXPECT_EQ(rec->entries[7].data, r2);
    EXPECT_EQ(rec->entries[8].data, r1);

    for (int layer = 0; layer < CAMERA_LAYERS; ++layer) {
        EXPECT_EQ(c->renderables[layer], nullptr) << layer;
        EXPECT_EQ(c->base_sprites[layer], nullptr) << layer;
        EXPECT_EQ(c->sprites[layer], nullptr) << layer;
        EXPECT_EQ(c->colored_sprites[layer], nullptr) << layer;
        EXPECT_EQ(c->rects[layer], nullptr) << layer;
    }
    rec->entries.clear();
    c->enqueue();
    EXPECT_EQ(rec->names(), (Names{"params"})) << "nothing carries over to the next enqueue";
}

// The by-layer entry points check their layer: one the camera has lands on
// its list, one outside 0..6 adds nothing anywhere.
TEST_F(CameraTest, ByLayerEntryPointsDropLayersTheCameraDoesNotHave) {
    Camera* c = stage_camera();
    Renderable drawn;
    FrameScope f;
    for (int layer : {-1, CAMERA_LAYERS, INT_MIN, INT_MAX}) {
        EXPECT_EQ(c->addRenderable(layer, &drawn, nullptr), nullptr) << layer;
        c->add_sprite(layer, sprite());
        c->addColoredSprite(layer, sprite());
        c->addRect(layer, rect());
    }
    c->enqueue();
    EXPECT_EQ(rec->names(), (Names{"params"}));

    rec->entries.clear();
    BaseSprite_* plain = sprite();
    BaseSprite_* tinted = sprite();
    ColoredRect_* box = rect();
    EXPECT_NE(c->addRenderable(CAMERA_LAYERS - 1, &drawn, nullptr), nullptr);
    c->add_sprite(0, plain);
    c->addColoredSprite(0, tinted);
    c->addRect(CAMERA_LAYERS - 1, box);
    EXPECT_EQ(c->sprites[0], plain);
    EXPECT_EQ(c->colored_sprites[0], tinted);
    EXPECT_EQ(c->rects[CAMERA_LAYERS - 1], box);
    c->enqueue();
    EXPECT_EQ(rec->names(), (Names{"params", "sprites", "colored", "other", "filled"}));
}

// The parameters are copies: changing the camera after enqueue does not
// change what the frame draws with. Running them installs both.
TEST_F(CameraTest, ParametersAreCopiesInstalledOnTheRenderSide) {
    Camera* c = stage_camera();
    c->viewport = Rect_{10, 20, 300, 200};
    FrameScope f;
    c->enqueue();
    c->viewport = Rect_{0, 0, 1, 1};
    c->world2camera->identity();
    ASSERT_EQ(rec->names(), (Names{"params"}));
    auto* p = dynamic_cast<SetCameraParams*>(rec->entries[0].renderable);  // live until the frame ends
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->viewport.minx, 10);
    EXPECT_FLOAT_EQ(p->viewport.maxx, 300);
    EXPECT_FLOAT_EQ(p->transform.m[0], 2.0f / 1280);
    rec->transform.identity();
    p->render(nullptr);
    EXPECT_FLOAT_EQ(rec->transform.m[0], 2.0f / 1280);
    EXPECT_FLOAT_EQ(rec->transform.m[5], 2.0f / 720);
}

// A camera's default projection maps the renderer's drawable onto GL's
// clip square: (0, 0) to the bottom-left corner, (1280, 720) to the top-right.
TEST_F(CameraTest, DefaultProjectionCoversTheDrawable) {
    for (Camera* c : {stage_camera(), static_cast<Camera*>(Camera::Type.make_instance(world->stage))}) {
        const float* m = c->world2camera->m;
        auto clip = [m](float x, float y) {
            return std::pair<float, float>{m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]};
        };
        EXPECT_FLOAT_EQ(clip(0, 0).first, -1);
        EXPECT_FLOAT_EQ(clip(0, 0).second, -1);
        EXPECT_FLOAT_EQ(clip(1280, 720).first, 1);
        EXPECT_FLOAT_EQ(clip(1280, 720).second, 1);
        EXPECT_FLOAT_EQ(c->viewport.minx, 0);
        EXPECT_FLOAT_EQ(c->viewport.miny, 0);
        EXPECT_FLOAT_EQ(c->viewport.maxx, 1280);
        EXPECT_FLOAT_EQ(c->viewport.maxy, 720);
    }
}

// A frame where nothing draws: one parameter command per camera, newest
// camera first, and nothing else; with rendering disabled not even those.
TEST_F(CameraTest, RenderPassEnqueuesEveryCameraNewestFirst) {
    GO* holder = world->create_go();
    Camera* second = static_cast<Camera*>(Camera::Type.make_instance(holder));
    second->viewport = Rect_{1, 2, 3, 4};
    frame(16);
    ASSERT_EQ(rec->names(), (Names{"params", "params"}));
    EXPECT_FLOAT_EQ(rec->entries[0].viewport.minx, 1) << "the newest camera goes first";
    EXPECT_FLOAT_EQ(rec->entries[1].viewport.maxx, 1280);

    rec->entries.clear();
    world->render_disabled = 1;
    frame(16);
    EXPECT_TRUE(rec->entries.empty());

    // A deleted camera leaves the world's cameras.
    world->render_disabled = 0;
    second->delete_me = 1;
    frame(16);
    rec->entries.clear();
    frame(16);
    EXPECT_EQ(rec->names(), (Names{"params"}));
    EXPECT_EQ(world->cameras.count(), 1);
}

// ---- from scripts ------------------------------------------------------------

class CameraScriptTest : public GameTest {
protected:
    RecordingRenderer* rec = new RecordingRenderer(test_engine());
    Renderer* frame_renderer() override { return rec; }
    Camera* stage_camera() { return list_first<Camera>(first_world()->cameras); }
};

// The camera's coroutines run inside its enqueue, around the parameters,
// with the camera's game object and the camera; the world's run around
// every camera's.
TEST_F(CameraScriptTest, CoroutinesRunAroundTheCamerasCommands) {
    // A first step resumes twice (up to the first yield, then once more),
    // so each coroutine takes its arguments and yields before it logs.
    start(
        "log = {}\n"
        "local function looping(what)\n"
        "  return coroutine.create(function(go, comp)\n"
        "    args[what] = tostring(go == stage) .. ' ' .. tostring(comp == camera)\n"
        "    coroutine.yield()\n"
        "    while true do log[#log + 1] = what coroutine.yield() end\n"
        "  end)\n"
        "end\n"
        "args = {}\n"
        "function game_init()\n"
        "  world:pre_render(looping('world pre'))\n"
        "  world:post_render(looping('world post'))\n"
        "  camera:pre_render(looping('camera pre'))\n"
        "  camera:post_render(looping('camera post'))\n"
        "end\n");
    frame(16);
    frame(16);
    ok("local want = 'world pre, camera pre, camera post, world post'\n"
       "assert(table.concat(log, ', ') == want .. ', ' .. want, table.concat(log, ', '))\n"
       "assert(args['camera pre'] == 'true true' and args['camera post'] == 'true true')\n"
       "assert(args['world pre'] == 'false false', 'the world has no game object or component')\n");
    EXPECT_EQ(rec->names(), (Names{"params", "params"}));
}

// world2camera: reading gives the camera's own matrix, so its methods change
// the camera; writing copies the numbers; viewport reads and writes; a
// matrix kept by a script outlives its camera.
TEST_F(CameraScriptTest, MatrixAndViewportFromScripts) {
    start();
    Camera* c = stage_camera();
    ok("m = camera:world2camera()\n"
       "assert(m == camera:world2camera(), 'the same object every time')\n"
       "m:identity()\n");
    EXPECT_FLOAT_EQ(c->world2camera->m[0], 1);
    EXPECT_FLOAT_EQ(c->world2camera->m[12], 0);

    ok("local scaled = game:create_object('Matrix44')\n"
       "scaled:orthographic_proj(0, 640, 0, 360, -1, 1)\n"
       "camera:world2camera(scaled)\n"
       "scaled:identity()  -- a copy was taken\n"
       "camera:viewport({0, 0, 640, 360})\n");
    frame(16);
    ASSERT_EQ(rec->names(), (Names{"params"}));
    EXPECT_FLOAT_EQ(rec->entries[0].transform[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(rec->entries[0].viewport.maxx, 640);
    EXPECT_FLOAT_EQ(rec->entries[0].viewport.maxy, 360);

    // A camera added by a script, deleted while the script keeps its matrix.
    ok("local go = world:create_go()\n"
       "cam2 = go:add_component('Camera')\n"
       "kept = cam2:world2camera()\n"
       "cam2:pre_render(coroutine.create(function() while true do coroutine.yield() end end))\n");
    frame(16);
    ok("cam2:delete_me(1)");
    frame(16);
    frame(16);
    EXPECT_EQ(first_world()->cameras.count(), 1);
    ok("cam2 = nil\n"
       "kept:orthographic_proj(0, 10, 0, 10, -1, 1)\n"
       "kept = nil\n"
       "collectgarbage()\n");
}

}  // namespace
