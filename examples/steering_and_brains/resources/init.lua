-- Steering and brains: a coin seeks the pointer, a ship arrives where you click, a rock pursues the coin, a green ship evades the rock.
--
-- Move the mouse: the coin seeks the pointer at full speed, so it
-- overshoots and swings round it. Left mouse button: the ship flies to the
-- click and slows down to stop on it. The rock aims at where the coin is
-- going to be; the green ship runs from the rock (its steering is done by
-- a script, the others' by brains) and wraps round the screen's edges.
local W, H = 1280, 720
local mouse = {W / 2, H / 2}

local function picture(name)
  return game:atlas_entry("resources/sprites", name)
end

-- A game object the physics moves: a dynamic body with a round shape
-- (its mass is what the steering forces push), and a picture, tinted by
-- `color` (red, green, blue, alpha from 0 to 1). A scripted
-- component turns it to face where it goes: its coroutine runs one loop
-- every update step, each coroutine.yield() waiting for the next step.
local function mover(name, x, y, color)
  local go = world:create_go()
  go:pos({x, y})
  go:add_component("CSensor", {fixture = {type = "circle", radius = 16, density = 1}})
  go:body_type(2)
  go:add_component("CColoredSprite", {entry = picture(name), w = 48, h = 48, color = color or {1, 1, 1, 1}})
  go:add_component("CScripted", {update_thread = coroutine.create(function(g)
    while true do
      local v = g:vel()
      if v[1] * v[1] + v[2] * v[2] > 100 then g:angle(math.atan2(v[2], v[1])) end
      coroutine.yield()
    end
  end)})
  return go
end

-- A brain steers its game object every update step: it reads the game
-- object's position and velocity, picks a steering force no larger than
-- force_max that heads towards speed_max, and applies it to the body.
-- CBrain is the component that runs it.
local function with_brain(go, kind, force_max, speed_max)
  local brain = game:create_object(kind)
  brain:params({force_max = force_max, speed_max = speed_max})
  go:add_component("CBrain", {brain = brain})
  return brain
end

function game_init()
  world:gravity({0, 0})

  local coin = mover("coin", 200, 360)
  local seek = with_brain(coin, "SeekBrain", 200, 400)
  seek:tgt(mouse)

  local ship = mover("ship", 640, 600)
  local arrive = with_brain(ship, "ArrivalBrain", 300, 350)
  arrive:slowing_distance(150)  -- starts braking this far from the target
  local marker = world:create_go()  -- a blue star where the ship is going
  marker:add_component("CColoredSprite", {entry = picture("star"), w = 24, h = 24, color = {0.2, 0.4, 1, 1}})
  local function arrive_at(p)
    arrive:tgt(p)
    marker:pos(p)
  end
  arrive_at({1000, 200})

  local rock = mover("rock", 1100, 600)
  with_brain(rock, "PursuitBrain", 150, 260):tgt(coin)

  -- The green ship has no brain: its scripted component steers it with a
  -- Steering object, the same behaviours the brains use, step by step.
  local runner = mover("ship", 300, 150, {0.4, 1, 0.4, 1})
  local steering = game:create_object("Steering")
  runner:add_component("CScripted", {update_thread = coroutine.create(function(go)
    while true do
      steering:begin({force_max = 150, speed_max = 240}, world:dt())
      steering:evasion(rock:pos(), rock:vel(), go:pos(), go:vel())
      steering:complete()  -- clamps the force to force_max
      go:apply_force(steering:force())
      local p = go:pos()
      if p[1] < 0 or p[1] > W or p[2] < 0 or p[2] > H then go:pos({p[1] % W, p[2] % H}) end
      coroutine.yield()
    end
  end)})

  game:set_sibinding("SI_MOUSE", function(x, y)
    mouse = {x, y}
    seek:tgt(mouse)
  end)
  game:set_keybinding("K_MOUSE1", function(v)
    if v > 0 then arrive_at(mouse) end
  end)
end
