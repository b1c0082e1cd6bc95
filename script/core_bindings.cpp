// Script surfaces of the core classes (their Type records live in core/,
// which knows nothing of scripts) and the class of deferred-call carriers.
#include "core/matrix.h"
#include "core/renderer.h"
#include "script/metaclass.h"
#include "script/ooc.h"

ZSURFACE(Renderable)
ZCLASS_END

ZSURFACE(Matrix44)
    ZMETHOD(identity)
    ZMETHOD(rotation)
    ZMETHOD(orthographic_proj)
    ZMETHOD(multiply)
ZCLASS_END

ZCLASS(VoidFunctionRenderable, Renderable)
ZCLASS_END

ZSURFACE(Object)
ZCLASS_END

ZSURFACE(MetaclassObject)
ZCLASS_END
