// CStaticSprite and CColoredSprite: one frame sprite each per camera.
#include "components/sprite_components.h"

#include <cstdint>

#include "core/zinder.h"
#include "render/sprite.h"
#include "world/camera.h"
#include "world/gameobject.h"

// Neither sprite class has anything to do in an update step.
CStaticSprite::CStaticSprite(GO* owner) : Component(owner, PRIORITY_LATE) {
    // The call names this exact type, so CColoredSprite makes its own call with its own typeid.
    update_does_nothing(typeid(CStaticSprite));
}

// Position, offset and parallax shift are summed before sprite_field cuts them. With position
// (100, 50), offset (3, 0) and no shift, x is sprite_field(103) and y is sprite_field(50). Origin
// 0.5 centres the picture, and the offset is not turned with the angle.
BaseSprite_* CStaticSprite::build_sprite(const Camera* camera) const {
    Vector_ p;
    go->pos(&p);
    const Vector_ shift = camera->parallax_shift(parallax, parallax_origin);
    BaseSprite_* s = make_sprite();
    sprite_fillfromentry(s, entry);
    s->x = sprite_field(p.x + offset.x + shift.x);
    s->y = sprite_field(p.y + offset.y + shift.y);
    s->origin_x = 0.5f;
    s->origin_y = 0.5f;
    s->angle = go->angle() + angle_offset;
    return s;
}

// A script may call render with nil for the camera: nothing to draw into.
// The camera drops sprites for a layer it does not have.
void CStaticSprite::render(Camera* camera) {
    // Without an entry there is no picture, so nothing is drawn either.
    if (!entry || !camera) return;
    camera->add_sprite(layer, build_sprite(camera));
}

// Sets up as a CStaticSprite, then marks its own type as having nothing to update.
CColoredSprite::CColoredSprite(GO* owner) : CStaticSprite(owner) { update_does_nothing(typeid(CColoredSprite)); }

// Builds the same centred sprite, then replaces its colour and size; w and h at 0 give a sprite of
// no size, which still goes to the camera's coloured path.
void CColoredSprite::render(Camera* camera) {
    if (!entry || !camera) return;
    BaseSprite_* s = build_sprite(camera);
    s->color = color;
    s->w = sprite_field(w);
    s->h = sprite_field(h);
    camera->addColoredSprite(layer, s);
}

// Registers both classes and their properties for scripts, with the texts that scripts read as
// documentation.
ZCLASS(CStaticSprite, Component,
       "Draws one atlas picture on its game object, at the picture's own size, centred on the "
       "game object's position and turned with it: "
       "`go:add_component(\"CStaticSprite\", {entry = game:atlas_entry(\"atlas\", \"name\")})`.")
    ZPROPERTY(offset,
              "Pixels added to the game object's position for the picture's centre (not turned "
              "with the game object); {0, 0} at first. The sum is cut to whole pixels.")
    ZPROPERTY(entry, "The picture, from `game:atlas_entry`; unset at first, drawing nothing.")
    ZPROPERTY(angle_offset, "Radians added to the game object's angle; 0 at first.")
    ZPROPERTY(layer,
              "Camera layer, 0 (underneath) to 6 (on top); 4 by default. Any other value "
              "is an error.")
    ZPROPERTY(parallax,
              "How much the picture scrolls with the camera, {x, y}, as CDrawTilemap's "
              "`parallax`: {1, 1} (the default) is an ordinary sprite.")
    ZPROPERTY(parallax_origin,
              "The view centre, in world pixels, at which `parallax` shifts nothing; {0, 0} at "
              "first.")
ZCLASS_END

ZCLASS(CColoredSprite, CStaticSprite,
       "A CStaticSprite tinted by a colour and drawn at a size of its own. Set `w` and `h`: "
       "they start at 0, and until then nothing shows.")
    ZPROPERTY(color, "Multiplies the picture's colours; opaque white at first (no change).")
    ZPROPERTY(w,
              "Drawn width in pixels, cut to a whole number; 0 at first (invisible). The "
              "picture's own size is not used.")
    ZPROPERTY(h, "Drawn height in pixels, cut to a whole number; 0 at first (invisible).")
ZCLASS_END
