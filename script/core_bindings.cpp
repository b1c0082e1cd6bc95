// Script surfaces of the core classes (their Type records live in core/,
// which knows nothing of scripts) and the class of deferred-call carriers.
#include "core/matrix.h"
#include "core/renderer.h"
#include "script/metaclass.h"
#include "script/ooc.h"

ZSURFACE(Renderable,
         "Something the renderer draws when it reaches it in command order: the base of the "
         "renderers that components hand to cameras. Scripts have nothing to call on it.")
ZCLASS_END

ZSURFACE(Matrix44,
         "A 4x4 transform, column-major, such as a camera's `world2camera`. A new one from "
         "`game:create_object(\"Matrix44\")` holds no set values: call `identity()` or another "
         "setter first.")
    ZMETHOD(identity, "Makes it the identity, which changes nothing.")
    ZMETHOD(rotation,
            "(angle) Makes it a turn by `angle` radians, counter-clockwise about the "
            "origin, replacing everything it held.")
    ZMETHOD(orthographic_proj,
            "(left, right, bottom, top, near, far) Makes it the orthographic projection that "
            "maps that box onto the view, replacing everything it held; a camera's is `(0, "
            "width, 0, height, -1, 1)` at first, and `(x, x + width, y, y + height, -1, 1)` "
            "looks at the world from x, y.")
    ZMETHOD(multiply,
            "(other) -> Matrix44? A new matrix, this one times `other` (`other` "
            "applies first); nil when `other` is nil.")
ZCLASS_END

ZCLASS(VoidFunctionRenderable, Renderable,
       "Carries a deferred method call to the renderer, which makes the call when it reaches it "
       "in command order. The engine makes these; one a script creates does nothing.")
ZCLASS_END

// The two classes scripts meet without members of their own get only their
// descriptions: a surface would give them metaclass support, which neither
// has.
namespace {
void describe_root_classes() {
    Object::Type.set_doc(
        "The root of every engine class: every engine object answers the Functions of every "
        "object. A bare one from `game:create_object(\"Object\")` does nothing.",
        __FILE__);
    MetaclassObject::Type.set_doc(
        "A class's metaclass object, from `obj:metaclass_object()`: install overrides with "
        "`mco:override(name, fn)` and make instances of the script subclass with "
        "`mco:spawn(owner)` (see Functions of every object).",
        __FILE__);
}
[[maybe_unused]] const bool root_classes_described = zs::schedule_surface(&describe_root_classes, true);
}  // namespace
