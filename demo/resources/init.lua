-- The demo game: a small scene of moving game objects driven by coroutines
-- and keys. Eight markers circle the centre of the screen, each moved by its
-- own scripted component; the player is a dynamic body pushed with the
-- arrow keys, sent back to the centre with space, or to the mouse with the
-- left button. The markers greet the player with a message whenever it
-- comes close. A status line is printed every two seconds of game time.
local W, H = 1280, 720
local CENTRE = {W / 2, H / 2}
local GREETING = 1

local push = {0, 0}
local mouse = {W / 2, H / 2}
local greetings = 0
local game_time = 0
local player

local function distance(a, b)
  local dx, dy = a[1] - b[1], a[2] - b[2]
  return math.sqrt(dx * dx + dy * dy)
end

-- A marker: a kinematic body that circles the centre; when the player is
-- near it sends the player a greeting, at most once a second.
local function add_marker(i)
  local marker = world:create_go()
  marker:body_type(1)
  local phase = i * math.pi / 4
  local radius = 160 + 20 * i
  marker:pos({CENTRE[1] + radius * math.cos(phase), CENTRE[2] + radius * math.sin(phase)})
  marker:add_component("CScripted", {update_thread = coroutine.create(function(go, comp)
    local speed = 0.4 + 0.1 * i
    local since_greeting = 1
    while true do
      local dt = world:dt()
      phase = phase + speed * dt
      -- Velocity towards the next point of the circle.
      local target = {CENTRE[1] + radius * math.cos(phase), CENTRE[2] + radius * math.sin(phase)}
      local pos = go:pos()
      if dt > 0 then go:vel({(target[1] - pos[1]) / dt, (target[2] - pos[2]) / dt}) end
      since_greeting = since_greeting + dt
      if since_greeting >= 1 and distance(pos, player:pos()) < 80 then
        player:send_message(go:create_message(GREETING, "marker " .. i))
        since_greeting = 0
      end
      coroutine.yield()
    end
  end)})
end

function game_init()
  world:gravity({0, 0})

  player = world:create_go()
  player:body_type(2)
  player:pos(CENTRE)
  player:add_component("CScripted", {
    -- Pushed by the keys, slowed by drag, wrapped around the screen edges.
    update_thread = coroutine.create(function(go)
      while true do
        game_time = game_time + world:dt()
        local v = go:vel()
        go:apply_force({push[1] * 600 - v[1] * 1.5, push[2] * 600 - v[2] * 1.5})
        local p = go:pos()
        if p[1] < 0 or p[1] > W or p[2] < 0 or p[2] > H then
          go:pos({p[1] % W, p[2] % H})
        end
        coroutine.yield()
      end
    end),
    message_thread = coroutine.create(function(go)
      while true do
        coroutine.yield()
        for _, m in ipairs(go:has_message(GREETING) or {}) do
          greetings = greetings + 1
          print("greeted by " .. m.content)
        end
      end
    end)})

  for i = 1, 8 do add_marker(i) end

  game:set_keybinding("K_LEFTRIGHT", function(v) push[1] = v end)
  game:set_keybinding("K_UPDOWN", function(v) push[2] = v end)
  game:set_keybinding("K_SPACE", function(v)
    if v > 0 then player:pos(CENTRE) player:vel({0, 0}) end
  end)
  game:set_sibinding("SI_MOUSE", function(x, y) mouse = {x, y} end)
  game:set_keybinding("K_MOUSE1", function(v)
    if v > 0 then player:pos(mouse) end
  end)

  -- The status line, every two seconds of game time.
  world:post_render(coroutine.create(function()
    local next_report = 2
    while true do
      coroutine.yield()
      if game_time >= next_report then
        next_report = next_report + 2
        local p, v = player:pos(), player:vel()
        print(string.format("player at (%.0f, %.0f) moving (%.0f, %.0f); %d greetings",
                            p[1], p[2], v[1], v[2], greetings))
      end
    end
  end))
  print("demo: arrow keys push the player, space recentres it, the left button moves it to the mouse")
end
