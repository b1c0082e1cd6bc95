-- Joints: bodies pinned together.
--
-- world:create_joint(a, anchor_a, b, anchor_b) pins a point of body a to a
-- point of body b (anchors in pixels, each in its own body's frame); the
-- two may then turn about that pin between the joint's limits, the angle
-- of b relative to a in radians. A new joint's limits are 0 and 0, which
-- welds the bodies together; joint:limit(lower, upper) loosens it and
-- joint:destroy() lets go.
--
-- A rope bridge of planks hangs between two posts, each plank pinned to
-- the next with a little play. A pendulum (a rod on a pin, with a heavy bob
-- welded to its end) swings on the left. Balls fall on the bridge; the left
-- button drops another at the pointer, space cuts the bridge in the middle.

local SHAPES = "resources/shapes"

local function part(kind, x, y, fixture, w, h, color, picture)
  local go = world:create_go()
  go:pos({x, y})
  go:body_type(kind)
  go:fixed_rotation(0)
  if fixture then go:add_component("CSensor", {fixture = fixture}) end
  go:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, picture or "square"),
                                      w = w, h = h, color = color})
  return go
end

local function ball(x, y)
  part(2, x, y, {type = "circle", radius = 14, density = 2, restitution = 0.3}, 28, 28,
       {0.9, 0.4, 0.2, 1}, "disc")
end

function game_init()
  world:gravity({0, -900})
  local post_color, plank_color = {0.35, 0.3, 0.3, 1}, {0.7, 0.5, 0.3, 1}
  local left = part(0, 300, 330, nil, 16, 60, post_color)
  local right = part(0, 1100, 330, nil, 16, 60, post_color)

  -- Twelve planks over 800 pixels, each pin 34 pixels from its plank's
  -- centre: 816 pixels of bridge, so it sags a little.
  local joints, previous, anchor = {}, left, {0, 0}
  for i = 1, 12 do
    local plank = part(2, 300 + 800 * (i - 0.5) / 12, 330, {type = "rect", w = 64, h = 10, density = 1,
                                                          friction = 0.8}, 64, 10, plank_color)
    local j = world:create_joint(previous, anchor, plank, {-34, 0})
    j:limit(-0.7, 0.7)
    joints[#joints + 1] = j
    previous, anchor = plank, {34, 0}
  end
  local last = world:create_joint(previous, anchor, right, {0, 0})
  last:limit(-0.7, 0.7)

  -- The pendulum starts level and swings freely (limits far apart); its
  -- bob is welded on with a joint left at its limits of 0 and 0.
  local pivot = part(0, 200, 620, nil, 10, 10, post_color)
  local rod = part(2, 275, 620, {type = "rect", w = 150, h = 6, density = 1}, 150, 6, post_color)
  world:create_joint(pivot, {0, 0}, rod, {-75, 0}):limit(-100, 100)
  local bob = part(2, 350, 620, {type = "circle", radius = 22, density = 6}, 44, 44,
                   {0.2, 0.4, 0.8, 1}, "disc")
  world:create_joint(rod, {75, 0}, bob, {0, 0})

  for i = 1, 5 do ball(450 + i * 100, 500 + i * 30) end

  local pointer = {640, 500}
  game:set_sibinding("SI_MOUSE", function(x, y) pointer = {x, y} end)
  game:set_keybinding("K_MOUSE1", function(v) if v > 0 then ball(pointer[1], pointer[2]) end end)
  local cut = false
  game:set_keybinding("K_SPACE", function(v)
    if v > 0 and not cut then
      joints[7]:destroy()
      cut = true
    end
  end)
end
