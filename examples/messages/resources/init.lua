-- Messages: lamps in a ring pass lights to each other by messages; the rock in the middle spins up at every lap.
--
-- Left mouse button: the lamp nearest the pointer gets a new light (a
-- message from the stage), in the next colour; lights then run round the
-- ring, each lamp passing its lights on after a short delay.
--
-- A message goes to a game object: a kind number the game chooses, a
-- string, and its sender. It is delivered at the end of the update step to
-- all of the game object's components; a CScripted hears it in its
-- message_thread coroutine.
local PING, PASS_ON, LAP = 1, 2, 3  -- message kinds
local COLOURS = {red = {1, 0.3, 0.3, 1}, green = {0.3, 1, 0.4, 1}, blue = {0.4, 0.6, 1, 1},
                 gold = {1, 0.8, 0.1, 1}}
local ORDER = {"red", "green", "blue", "gold"}
local DIM = {0.35, 0.35, 0.35, 1}
local lamps, rock = {}, nil
local mouse, clicks = {640, 360}, 0

local function add_lamp(i, x, y)
  local go = world:create_go()
  go:pos({x, y})
  local look = go:add_component("CColoredSprite", {entry = game:atlas_entry("resources/sprites", "spark"),
                                                   w = 40, h = 40, color = DIM})
  local carrying = {}  -- the colours of the lights this lamp holds, oldest first
  go:add_component("CScripted", {message_thread = coroutine.create(function(g)
    while true do
      -- The first resume comes when the component starts, before any
      -- message; after that, one resume for each delivery.
      coroutine.yield()
      -- has_message(kind): this delivery's messages of that kind, or nil.
      for _, m in ipairs(g:has_message(PING) or {}) do
        carrying[#carrying + 1] = m.content
        look:color(COLOURS[m.content])
        -- A CTimer sends its own game object a message of its `kind`
        -- when its time runs out, then goes away.
        g:add_component("CTimer", {time_remaining = 0.12, kind = PASS_ON})
        if i == 1 and m.source == lamps[#lamps] then
          rock:send_message(g:create_message(LAP, m.content))
        end
      end
      for _ in ipairs(g:has_message(PASS_ON) or {}) do
        local colour = table.remove(carrying, 1)
        lamps[i % #lamps + 1]:send_message(g:create_message(PING, colour))
        look:color(carrying[1] and COLOURS[carrying[1]] or DIM)
      end
    end
  end)})
  return go
end

function game_init()
  for i = 1, 16 do
    local a = (i - 1) / 16 * 2 * math.pi
    lamps[i] = add_lamp(i, 640 + 260 * math.cos(a), 360 + 260 * math.sin(a))
  end

  -- The rock turns faster for a moment, in the lap's colour, at each lap.
  rock = world:create_go()
  rock:pos({640, 360})
  rock:body_type(1)  -- kinematic: it turns at its angle_rate
  local look = rock:add_component("CColoredSprite", {entry = game:atlas_entry("resources/sprites", "rock"),
                                                     w = 96, h = 96})
  rock:add_component("CScripted", {
    update_thread = coroutine.create(function(g)
      while true do
        g:angle_rate(g:angle_rate() * 0.99)
        coroutine.yield()
      end
    end),
    message_thread = coroutine.create(function(g)
      while true do
        coroutine.yield()
        for _, m in ipairs(g:has_message(LAP) or {}) do
          g:angle_rate(g:angle_rate() + 6)
          look:color(COLOURS[m.content])
        end
      end
    end)})

  -- Anyone may send: here the stage (the world's own game object).
  local function new_light(lamp)
    clicks = clicks + 1
    lamp:send_message(stage:create_message(PING, ORDER[(clicks - 1) % #ORDER + 1]))
  end
  new_light(lamps[1])
  new_light(lamps[9])

  game:set_sibinding("SI_MOUSE", function(x, y) mouse = {x, y} end)
  game:set_keybinding("K_MOUSE1", function(v)
    if v <= 0 then return end
    local nearest, best = lamps[1], math.huge
    for _, c in ipairs(lamps) do
      local p = c:pos()
      local d = (p[1] - mouse[1]) ^ 2 + (p[2] - mouse[2]) ^ 2
      if d < best then nearest, best = c, d end
    end
    new_light(nearest)
  end)
end
