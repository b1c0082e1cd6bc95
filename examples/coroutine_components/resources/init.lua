-- Coroutine components: behaviour written as a story, step after step with waits between, instead of a state machine.
--
-- Left mouse button: a coin pops up at the pointer, spins, rises and fades
-- away. Coins also pop up by themselves; a ship patrols a square.
--
-- A game object is a body in the world carrying components, each one piece
-- of drawing or behaviour (a picture, a shape, a brain, a script). A
-- CScripted component runs a Lua coroutine: the engine resumes it once
-- every update step, and each coroutine.yield() hands control back until
-- the next step. So a loop with a yield in it runs once a step, and a
-- function that yields several times takes several steps to return. When
-- the coroutine returns, its component is deleted.
local mouse = {640, 360}

local function picture(name)
  return game:atlas_entry("resources/sprites", name)
end

-- Waits `seconds` of game time (world:dt() is the length of this step).
local function wait(seconds)
  while seconds > 0 do
    coroutine.yield()
    seconds = seconds - world:dt()
  end
end

-- Calls fn(f) once a step for `seconds`, f going from 0 to 1.
local function over(seconds, fn)
  local t = 0
  while t < seconds do
    fn(t / seconds)
    coroutine.yield()
    t = t + world:dt()
  end
  fn(1)
end

-- A coin's short life, told in order. The coroutine's first resume passes
-- the game object and the component.
local function pop(at)
  local go = world:create_go()
  go:pos(at)
  local look = go:add_component("CColoredSprite", {entry = picture("coin"), w = 0, h = 0})
  go:add_component("CScripted", {update_thread = coroutine.create(function(g)
    over(0.3, function(f) look:w(36 * f) look:h(36 * f) end)       -- grow
    over(1, function(f) g:angle(4 * math.pi * f) end)              -- spin twice
    over(0.8, function(f)                                          -- rise and fade
      g:pos({at[1], at[2] + 120 * f})
      look:color({1, 1, 1, 1 - f})
    end)
    g:delete_me(1)  -- the game object goes, with its components
  end)})
end

function game_init()
  -- The ship glides along each side of a square, waits, turns a quarter.
  local corners = {{340, 160}, {940, 160}, {940, 560}, {340, 560}}
  local ship = world:create_go()
  ship:pos(corners[1])
  ship:add_component("CStaticSprite", {entry = picture("ship")})
  ship:add_component("CScripted", {update_thread = coroutine.create(function(g)
    local i = 1
    while true do
      local from, to = corners[i], corners[i % 4 + 1]
      over(1.5, function(f) g:pos({from[1] + (to[1] - from[1]) * f, from[2] + (to[2] - from[2]) * f}) end)
      wait(0.3)
      local heading = g:angle()
      over(0.4, function(f) g:angle(heading + f * math.pi / 2) end)
      i = i % 4 + 1
    end
  end)})

  -- Stars that twinkle: frame_skip = n resumes a coroutine only every
  -- n-th update step, for work that need not run every step.
  for i = 1, 12 do
    local star = world:create_go()
    star:pos({100 * i - 10, 660})
    local look = star:add_component("CColoredSprite", {entry = picture("star"), w = 24, h = 24})
    star:add_component("CScripted", {frame_skip = 20 + 7 * i, update_thread = coroutine.create(function()
      while true do
        look:color({1, 1, 1, 0.3 + 0.7 * math.random()})
        coroutine.yield()
      end
    end)})
  end

  -- A coin somewhere every 0.4 seconds, from a coroutine on the stage (the
  -- world's own game object).
  stage:add_component("CScripted", {update_thread = coroutine.create(function()
    while true do
      pop({math.random(100, 1180), math.random(80, 560)})
      wait(0.4)
    end
  end)})

  game:set_sibinding("SI_MOUSE", function(x, y) mouse = {x, y} end)
  game:set_keybinding("K_MOUSE1", function(v)
    if v > 0 then pop(mouse) end
  end)
end
