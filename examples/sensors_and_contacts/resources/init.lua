-- Sensors and contacts: who touches whom, told by messages.
--
-- A CSensor whose `kind` is set sends its own game object a message of
-- that kind when its shape starts touching another ("BEGIN") and when it
-- stops ("END"); the message's source is the other game object. A fixture
-- with sensor = true only detects: nothing bounces off it. `category` and
-- `mask` filter contacts: two shapes meet only if each one's category is
-- in the other's mask.
--
-- Balls rain down. The floor flashes when something lands on it. The pale
-- zone in the middle is a sensor that counts what is inside and darkens
-- while anything is. The bar across the top is solid for blue balls but
-- lets red ones (category 2, left out of its mask) fall through. The left
-- button drops a red ball at the pointer, the right button a blue one.

local SHAPES = "resources/shapes"
local FLOOR_HIT, IN_ZONE = 1, 2
local RED, BLUE = 2, 4
local balls = {}

-- Calls fn(message) for each message of `kind` the game object receives.
local function on_message(go, kind, fn)
  go:add_component("CScripted", {message_thread = coroutine.create(function(g)
    while true do
      coroutine.yield()
      for _, m in ipairs(g:has_message(kind) or {}) do fn(m) end
    end
  end)})
end

local function block(x, y, w, h, color, fixture)
  local go = world:create_go()
  go:pos({x, y})
  fixture.type, fixture.w, fixture.h = "rect", w, h
  go:add_component("CSensor", {fixture = fixture, kind = fixture.kind or 0})
  local look = go:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, "square"),
                                                   w = w, h = h, color = color})
  return go, look
end

local function ball(x, y, category)
  local go = world:create_go()
  go:pos({x, y})
  go:body_type(2)
  go:add_component("CSensor", {fixture = {type = "circle", radius = 12, density = 1, restitution = 0.4,
                                          category = category}})
  local color = category == RED and {0.9, 0.25, 0.2, 1} or {0.2, 0.4, 0.9, 1}
  go:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, "disc"), w = 24, h = 24, color = color})
  balls[#balls + 1] = go
  if #balls > 40 then table.remove(balls, 1):delete_me(1) end
end

function game_init()
  world:gravity({0, -900})
  local grey = {0.45, 0.45, 0.5, 1}
  local floor, floor_look = block(640, 40, 1240, 20, grey, {kind = FLOOR_HIT})
  local zone, zone_look = block(640, 150, 300, 200, {0.3, 0.8, 0.4, 0.25}, {kind = IN_ZONE, sensor = true})
  zone_look:layer(2)  -- under the balls
  block(640, 520, 480, 12, {0.2, 0.4, 0.9, 1}, {mask = 0xFFFF - RED})

  local flash = 0
  on_message(floor, FLOOR_HIT, function(m) if m.content == "BEGIN" then flash = 0.1 end end)
  floor:add_component("CScripted", {update_thread = coroutine.create(function()
    while true do
      flash = flash - world:dt()
      floor_look:color(flash > 0 and {1, 0.85, 0.3, 1} or grey)
      coroutine.yield()
    end
  end)})

  -- A crate already standing in the zone: its BEGIN arrives with the
  -- first step.
  local crate = block(640, 70, 40, 40, {0.6, 0.45, 0.3, 1}, {density = 1})
  crate:body_type(2)
  local inside = 0
  on_message(zone, IN_ZONE, function(m)
    inside = inside + (m.content == "BEGIN" and 1 or -1)
    zone_look:color(inside > 0 and {0.3, 0.8, 0.4, 0.6} or {0.3, 0.8, 0.4, 0.25})
    if m.source == crate and m.content == "BEGIN" then print("the crate is in the zone") end
  end)

  stage:add_component("CScripted", {update_thread = coroutine.create(function()
    local wait, n = 0, 0
    while true do
      wait = wait - world:dt()
      if wait <= 0 then
        wait, n = 0.4, n + 1
        ball(420 + (n * 137) % 440, 700, n % 2 == 0 and RED or BLUE)
      end
      coroutine.yield()
    end
  end)})

  local pointer = {640, 360}
  game:set_sibinding("SI_MOUSE", function(x, y) pointer = {x, y} end)
  game:set_keybinding("K_MOUSE1", function(v) if v > 0 then ball(pointer[1], pointer[2], RED) end end)
  game:set_keybinding("K_MOUSE2", function(v) if v > 0 then ball(pointer[1], pointer[2], BLUE) end end)
end
