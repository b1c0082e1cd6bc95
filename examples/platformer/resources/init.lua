-- Platformer: a character that walks, jumps and knows what it stands on.
--
-- CPlatformer gives its game object a character's shape (a w x h box with
-- its lower corners cut, so it slides over small steps) and watches its
-- footing: whenever what it stands on changes it sends its game object a
-- message of kind 3, and parent() tells what that is (nil in the air).
-- Jumps are allowed only from something. Coins are sensors: touching one
-- tells the coin, which goes away.
--
-- Left and right walk, up or space jumps. A platform slides to and fro.

local SHAPES = "resources/shapes"
local FOOTING, TOUCHED = 3, 1
local walk, jump = 0, false

local function block(kind, x, y, w, h, color)
  local go = world:create_go()
  go:pos({x, y})
  go:body_type(kind)
  go:add_component("CSensor", {fixture = {type = "rect", w = w, h = h, friction = 0.8}})
  go:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, "square"), w = w, h = h, color = color})
  return go
end

local function coin(x, y)
  local go = world:create_go()
  go:pos({x, y})
  go:add_component("CSensor", {kind = TOUCHED, fixture = {type = "circle", radius = 10, sensor = true}})
  go:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, "disc"), w = 20, h = 20,
                                      color = {1, 0.8, 0.1, 1}})
  go:add_component("CScripted", {message_thread = coroutine.create(function(g)
    while true do
      coroutine.yield()
      if g:has_message(TOUCHED) then g:delete_me(1) end
    end
  end)})
end

function game_init()
  world:gravity({0, -1800})
  local ground = {0.35, 0.45, 0.3, 1}
  local floor = block(0, 640, 20, 1280, 40, ground)
  block(0, 10, 360, 20, 720, ground)
  block(0, 1270, 360, 20, 720, ground)
  for _, p in ipairs({{300, 150, 200}, {560, 260, 160}, {300, 380, 140}, {1000, 200, 220}, {1100, 420, 160}}) do
    block(0, p[1], p[2], p[3], 16, ground)
    coin(p[1], p[2] + 40)
  end
  local lift = block(1, 760, 340, 140, 16, {0.6, 0.4, 0.3, 1})
  lift:vel({90, 0})
  lift:add_component("CScripted", {update_thread = coroutine.create(function(g)
    while true do
      local x = g:pos()[1]
      if x > 900 then g:vel({-90, 0}) elseif x < 620 then g:vel({90, 0}) end
      coroutine.yield()
    end
  end)})

  -- The hero starts standing on the floor (whose top is at y = 40).
  local hero = world:create_go()
  hero:pos({100, 40 + 24})
  local feet = hero:add_component("CPlatformer", {w = 28, h = 48, friction = 0})
  hero:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, "square"), w = 28, h = 48,
                                        color = {0.2, 0.4, 0.9, 1}, layer = 5})
  hero:add_component("CScripted", {
    update_thread = coroutine.create(function(g)
      while true do
        local v = g:vel()
        -- Standing on the lift, walk relative to it.
        local under = feet:parent()
        local base = under and under:vel()[1] or 0
        g:vel({base + walk * 260, v[2]})
        if jump and under then g:vel({base + walk * 260, 720}) end
        jump = false
        coroutine.yield()
      end
    end),
    message_thread = coroutine.create(function(g)
      while true do
        coroutine.yield()
        if g:has_message(FOOTING) and feet:parent() == floor then print("standing on the floor") end
      end
    end)})

  game:set_keybinding("K_LEFTRIGHT", function(v) walk = v end)
  game:set_keybinding("K_UPDOWN", function(v) if v > 0 then jump = true end end)
  game:set_keybinding("K_SPACE", function(v) if v > 0 then jump = true end end)
end
