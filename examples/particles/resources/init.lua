-- Particles: fire, a fountain and bursts.
--
-- A CParticleSystem draws a pool of particles built from its `def` table:
-- n (how many at most), a renderer (the picture), an activator (how fast
-- particles are born) and components that set them up when born
-- (initializers), change them every step (updaters) and end them
-- (terminators). The parts' settings can be changed while it runs:
-- component:def():find_component(name) gives a part to set.
--
-- A fire burns on the left, sparks cooling from white-hot to red; a
-- fountain sprays on the right; the left button sets off a burst at the
-- pointer; up and down turn the fountain's flow up and down.

local SPARK = {"resources/sprites", "spark"}

local function emitter(x, y, n, rate, components)
  local go = world:create_go()
  go:pos({x, y})
  local system = go:add_component("CParticleSystem", {def = {n = n,
    renderer = {name = "PSC_E2SystemRenderer", params = {entry = game:atlas_entry(SPARK[1], SPARK[2])}},
    activator = {name = "PSConstantRateActivator", params = {rate = rate}},
    components = components}})
  return go, system
end

local function fire(x, y)
  emitter(x, y, 500, 300, {
    {name = "PSBoxInitializer", params = {initial = {-30, -4, 30, 4}, refresh = {-30, -4, 30, 4},
                                          minv = {-15, 50}, maxv = {15, 130}}},
    {name = "PSTimeInitializer", params = {min_life = 0.6, max_life = 1.5}},
    {name = "PSConstColorInitializer"},
    {name = "PSConstantAccelerationUpdater", params = {acc = {0, 40}}},
    {name = "PSTimeAlphaUpdater", params = {time_constant = 0.4, max_scale = 3}},
    {name = "PSFireColorUpdater", params = {max_life = 1.5, start_temperature = 6500, end_temperature = 1000}},
    {name = "PSTimeTerminator"}})
end

local function fountain(x, y)
  local _, system = emitter(x, y, 800, 200, {
    {name = "PSBoxInitializer", params = {minv = {-90, 380}, maxv = {90, 520}}},
    {name = "PSTimeInitializer", params = {min_life = 1.5, max_life = 2.5}},
    {name = "PSRandColorInitializer", params = {min_color = {0.2, 0.5, 0.9, 1}, max_color = {0.6, 0.9, 1, 1}}},
    {name = "PSRandScaleInitializer", params = {min_scale = 0.5, max_scale = 1.2}},
    {name = "PSConstantAccelerationUpdater", params = {acc = {0, -500}}},
    {name = "PSBoxTerminator", params = {rect = {-400, -10, 400, 720}}},
    {name = "PSTimeTerminator"}})
  return system:def():find_component("PSConstantRateActivator")
end

-- A burst: born all at once, then the activator stops; a timer removes the
-- game object (and its particles) when they are all gone.
local BURST_OVER = 1
local function burst(p)
  local go, system = emitter(p[1], p[2], 150, 100000, {
    {name = "PSBoxInitializer", params = {minv = {-300, -300}, maxv = {300, 300}}},
    {name = "PSTimeInitializer", params = {min_life = 0.3, max_life = 0.9}},
    {name = "PSRandColorInitializer", params = {min_color = {1, 0.3, 0.1, 1}, max_color = {1, 1, 0.4, 1}}},
    {name = "PSTimeAlphaUpdater", params = {time_constant = 0.3, max_scale = 2}},
    {name = "PSConstantAccelerationUpdater", params = {acc = {0, -300}}},
    {name = "PSTimeTerminator"}})
  go:add_component("CTimer", {time_remaining = 1, kind = BURST_OVER})
  go:add_component("CScripted", {
    update_thread = coroutine.create(function()
      coroutine.yield()  -- the first step resumes twice: one step of births
      system:def():find_component("PSConstantRateActivator"):enabled(0)
    end),
    message_thread = coroutine.create(function(g)
      while true do
        coroutine.yield()
        if g:has_message(BURST_OVER) then g:delete_me(1) end
      end
    end)})
end

function game_init()
  fire(320, 120)
  local flow = fountain(960, 60)
  burst({640, 400})

  local pointer = {640, 360}
  game:set_sibinding("SI_MOUSE", function(x, y) pointer = {x, y} end)
  game:set_keybinding("K_MOUSE1", function(v) if v > 0 then burst(pointer) end end)
  game:set_keybinding("K_UPDOWN", function(v)
    if v ~= 0 then flow:rate(math.max(0, math.min(600, flow:rate() + v * 50))) end
  end)
end
