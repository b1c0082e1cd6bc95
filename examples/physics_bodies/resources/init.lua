-- Physics bodies: every game object is a body of its world's physics.
--
-- A body is static (0: never moves; floors, walls), kinematic (1: moves at
-- the velocity it is given, pushes others, feels nothing) or dynamic (2:
-- falls, collides and is pushed). Its shapes are CSensor components, each
-- with a fixture table: rect, circle, poly (3 to 8 points) or edge, with
-- density (mass per area), friction and restitution (bounciness). Lengths
-- are pixels; the physics sees 64 pixels as a metre. New game objects keep
-- a fixed rotation until told otherwise (fixed_rotation(0)).
--
-- Three balls of restitution 0, 0.5 and 0.9 bounce on the floor; boxes of
-- low and high friction slide down a ramp; a kinematic paddle sweeps to
-- and fro. The left button drops a box at the pointer; space kicks
-- everything dynamic upwards.

local SHAPES = "resources/shapes"
local dynamic = {}

-- A game object with one shape, drawn by a tinted picture of its size.
local function body(kind, x, y, fixture, w, h, color)
  local go = world:create_go()
  go:pos({x, y})
  go:body_type(kind)
  go:fixed_rotation(0)
  go:add_component("CSensor", {fixture = fixture})
  local picture = ({circle = "disc", poly = "triangle"})[fixture.type] or "square"
  go:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, picture), w = w, h = h, color = color})
  if kind == 2 then dynamic[#dynamic + 1] = go end
  return go
end

local function box(x, y, friction, color)
  return body(2, x, y, {type = "rect", w = 40, h = 40, density = 1, friction = friction}, 40, 40, color)
end

local RAMP_ANGLE = -0.35

function game_init()
  world:gravity({0, -900})
  local grey = {0.45, 0.45, 0.5, 1}
  body(0, 640, 40, {type = "rect", w = 1240, h = 20}, 1240, 20, grey)
  body(0, 10, 360, {type = "rect", w = 20, h = 720}, 20, 720, grey)
  body(0, 1270, 360, {type = "rect", w = 20, h = 720}, 20, 720, grey)
  local ramp = body(0, 330, 330, {type = "rect", w = 520, h = 16, friction = 0.3}, 520, 16, grey)
  ramp:angle(RAMP_ANGLE)

  for i, bounce in ipairs({0, 0.5, 0.9}) do
    body(2, 800 + i * 110, 600, {type = "circle", radius = 24, density = 1, restitution = bounce},
         48, 48, {0.9, 0.5 - i * 0.1, 0.2, 1})
  end
  -- Two boxes resting on the ramp: the slippery one slides off, the other
  -- stays (friction mixes as the square root of the two frictions' product).
  box(152, 426, 1, {0.2, 0.3, 0.8, 1}):angle(RAMP_ANGLE)
  box(284, 378, 0, {0.3, 0.7, 1, 1}):angle(RAMP_ANGLE)
  body(2, 600, 500, {type = "poly", points = {{-30, -25}, {30, -25}, {0, 25}}, density = 1},
       60, 50, {0.6, 0.8, 0.3, 1})

  local paddle = body(1, 640, 120, {type = "rect", w = 200, h = 14}, 200, 14, {0.8, 0.3, 0.6, 1})
  paddle:add_component("CScripted", {update_thread = coroutine.create(function(go)
    while true do
      local x = go:pos()[1]
      if x > 1000 then go:vel({-200, 0}) elseif x < 600 then go:vel({200, 0}) end
      coroutine.yield()
    end
  end)})
  paddle:vel({200, 0})

  -- Mass is density times area in square metres: 64 x 64 pixels of
  -- density 1 is one kilogram.
  local probe = world:create_go()
  probe:body_type(2)
  probe:add_component("CSensor", {fixture = {type = "rect", w = 64, h = 64, density = 1}})
  print(string.format("a 64 x 64 box of density 1 weighs %.2f kg", probe:mass()))
  probe:delete_me(1)

  local pointer = {640, 360}
  game:set_sibinding("SI_MOUSE", function(x, y) pointer = {x, y} end)
  game:set_keybinding("K_MOUSE1", function(v)
    if v > 0 then box(pointer[1], pointer[2], 0.5, {0.95, 0.8, 0.3, 1}) end
  end)
  game:set_keybinding("K_SPACE", function(v)
    if v == 0 then return end
    for _, go in ipairs(dynamic) do
      go:apply_impulse({0, 400 * go:mass()})
    end
  end)
end
