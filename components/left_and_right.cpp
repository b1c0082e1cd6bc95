// CLeftAndRight: bounds kept for scripts; no behaviour of its own.
#include "components/left_and_right.h"

#include "world/gameobject.h"

// Runs at normal priority and only passes the owner on; minx and maxx keep their in-class zero
// until a script writes them.
CLeftAndRight::CLeftAndRight(GO* owner) : Component(owner, PRIORITY_NORMAL) {}

// Exposes both floats to scripts by name, and nothing in the engine reads them back.
ZCLASS(CLeftAndRight, Component,
       "A placeholder that only holds two numbers for scripts; it does nothing with them and "
       "moves nothing.")
    ZPROPERTY(minx,
              "A left bound in pixels for scripts to read; 0 at first, unused by the "
              "engine.")
    ZPROPERTY(maxx,
              "A right bound in pixels for scripts to read; 0 at first, unused by the "
              "engine.")
ZCLASS_END
