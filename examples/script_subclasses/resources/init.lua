-- Script subclasses: a brain class written in Lua makes balls circle the pointer; a sprite class of our own makes them glow and flash.
--
-- Move the mouse: the balls circle the pointer. Left mouse button: every
-- ball flashes.
--
-- An engine class can be subclassed in Lua. obj:metaclass_object() gives a
-- new subclass of obj's class; class:override(name, fn) replaces one of
-- its overridable methods (a component's init, update, messages_received
-- and render; a brain's update); class:spawn(owner) makes an instance,
-- from what the class is built from: a component from a game object, a
-- brain from the game. The function gets the method's arguments but not
-- the instance, so an instance that needs itself takes it from a closure.
-- An override replaces the engine's method outright (the original is not
-- called), reaches instances spawned before it too, and must name a
-- method the class lets scripts override: any other name stops the game.
local FLASH = 1  -- message kind
local mouse = {640, 360}
local balls = {}

-- A brain subclass: Brain's update(go, dt) does nothing; this one steers
-- its game object round the pointer. One class serves every ball, since
-- update is told which game object to steer.
local steering = game:create_object("Steering")
local Orbit = game:create_object("Brain"):metaclass_object()
Orbit:override("update", function(go, dt)
  local p, v = go:pos(), go:vel()
  local dx, dy = p[1] - mouse[1], p[2] - mouse[2]
  local r = math.max(math.sqrt(dx * dx + dy * dy), 1)
  -- Round at 220 pixels a second, drawn towards a radius of 160, and
  -- away from other balls closer than 100 pixels.
  local inwards = (160 - r) / r * 3
  local want = {-dy / r * 220 + dx * inwards, dx / r * 220 + dy * inwards}
  for _, other in ipairs(balls) do
    local q = other:pos()
    local ox, oy = p[1] - q[1], p[2] - q[2]
    local d2 = ox * ox + oy * oy
    if d2 > 0 and d2 < 100 * 100 then want = {want[1] + ox / d2 * 4000, want[2] + oy / d2 * 4000} end
  end
  steering:begin({force_max = 600, speed_max = 400}, dt)
  steering:apply_desired_velocity(want, v)
  steering:complete()
  go:apply_force(steering:force())
end)

-- A component subclass of CColoredSprite that pulses in its colour and
-- flashes on a FLASH message. Each glow has its own class, so that
-- its methods can reach it (and its game object) through the closure.
-- The metaclass object is reached through an instance: a plain one is
-- added for that and dropped again.
local function add_glow(go, colour, speed)
  local sample = go:add_component("CColoredSprite")
  local Glow = sample:metaclass_object()
  sample:delete_me(1)

  local self = Glow:spawn(go)
  local t, flash = 0, 0
  Glow:override("init", function()  -- once, before its first update
    self:entry(game:atlas_entry("resources/sprites", "spark"))
  end)
  Glow:override("update", function(dt)
    t, flash = t + dt, math.max(flash - dt * 2, 0)
    local k = 0.6 + 0.4 * math.sin(t * speed)
    self:color({colour[1] * k + flash, colour[2] * k + flash, colour[3] * k + flash, 1})
    self:w(40 + 24 * flash)
    self:h(40 + 24 * flash)
  end)
  Glow:override("messages_received", function()
    if go:has_message(FLASH) then flash = 1 end
  end)
  return self
end

function game_init()
  world:gravity({0, 0})
  for i = 1, 10 do
    local a = i / 10 * 2 * math.pi
    local go = world:create_go()
    go:pos({640 + 160 * math.cos(a), 360 + 160 * math.sin(a)})
    go:add_component("CSensor", {fixture = {type = "circle", radius = 18, density = 1, friction = 0}})
    go:body_type(2)
    add_glow(go, {0.5 + 0.5 * math.cos(a), 0.5 + 0.5 * math.cos(a + 2.1), 0.5 + 0.5 * math.cos(a + 4.2)},
             2 + i * 0.4)
    go:add_component("CBrain", {brain = Orbit:spawn(game)})
    balls[i] = go
  end

  game:set_sibinding("SI_MOUSE", function(x, y) mouse = {x, y} end)
  game:set_keybinding("K_MOUSE1", function(v)
    if v <= 0 then return end
    -- A message to each ball, from the stage (the world's own game object).
    for _, go in ipairs(balls) do go:send_message(stage:create_message(FLASH, "")) end
  end)
end
