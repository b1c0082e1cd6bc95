-- Tyres: cars seen from above.
--
-- A CTire makes its body roll like a tyre: every step it cancels the
-- body's sideways speed with an impulse of at most max_lateral_impulse,
-- and drags against rolling with drag_scale times the forward speed
-- (physics units: kilograms, metres, seconds). Forward is the body's own
-- y axis, so a car drawn pointing up at angle 0 drives where it points.
--
-- Two cars take the same controls: the blue one grips, the pale one is on
-- ice (a small lateral impulse) and slides through its turns. Each leaves
-- a trail. Up accelerates, down brakes and reverses, left and right steer. Until a
-- key is pressed both drive in circles.

local SHAPES = "resources/shapes"
local throttle, steer = 1, 1
local autopilot = true

local function car(x, grip, color)
  local go = world:create_go()
  go:pos({x, 360})
  go:add_component("CSensor", {fixture = {type = "rect", w = 24, h = 44, density = 1, restitution = 0.3}})
  go:add_component("CTire", {max_lateral_impulse = grip, drag_scale = 0.3})
  go:fixed_rotation(0)
  go:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, "triangle"), w = 28, h = 44,
                                      color = color, layer = 5})
  -- Its trail: forty dots, the oldest moved to where the car is now.
  local dots = {}
  for i = 1, 40 do
    dots[i] = world:create_go()
    dots[i]:pos({-100, -100})
    dots[i]:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, "disc"), w = 6, h = 6,
                                             color = {color[1], color[2], color[3], 0.5}, layer = 2})
  end
  go:add_component("CScripted", {update_thread = coroutine.create(function(g)
    local since, next_dot = 0, 1
    while true do
      local a = g:angle()
      local forward = {-math.sin(a), math.cos(a)}
      local v = g:vel()
      local speed = v[1] * forward[1] + v[2] * forward[2]
      local push = throttle >= 0 and throttle or (speed > 0 and -2 or -0.5)
      g:apply_force({forward[1] * push * 600 * g:mass(), forward[2] * push * 600 * g:mass()})
      -- Steering turns the body, more the faster it rolls; backwards it
      -- turns the other way, as a car does.
      g:angle_rate(-steer * math.max(-1, math.min(1, speed / 150)) * 2.5)
      since = since + world:dt()
      if since > 0.05 then
        since = 0
        dots[next_dot]:pos(g:pos())
        next_dot = next_dot % #dots + 1
      end
      coroutine.yield()
    end
  end)})
end

local function wall(x, y, w, h)
  local go = world:create_go()
  go:pos({x, y})
  go:add_component("CSensor", {fixture = {type = "rect", w = w, h = h}})
  go:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, "square"), w = w, h = h,
                                      color = {0.4, 0.4, 0.45, 1}})
end

function game_init()
  world:gravity({0, 0})
  wall(640, 10, 1280, 20)
  wall(640, 710, 1280, 20)
  wall(10, 360, 20, 720)
  wall(1270, 360, 20, 720)
  car(440, 0.2, {0.2, 0.4, 0.9, 1})
  car(840, 0.005, {0.5, 0.75, 0.9, 1})

  local function drive(v) if autopilot then autopilot, throttle, steer = false, 0, 0 end return v end
  game:set_keybinding("K_UPDOWN", function(v) throttle = drive(v) end)
  game:set_keybinding("K_LEFTRIGHT", function(v) steer = drive(v) end)
end
