-- Bursts of sparks, for first_game's init.lua: require("sparks") finds
-- this file in resources/, like any module of the game.
local sparks = {}

-- A burst at p in `world`: a particle system that makes its 60 sparks at
-- once and stops; a second later its game object goes, sparks and all.
function sparks.burst(world, p, color)
  local go = world:create_go()
  go:pos(p)
  local system = go:add_component("CParticleSystem", {def = {n = 60,
    renderer = {name = "PSC_E2SystemRenderer",
                params = {entry = game:atlas_entry("resources/sprites", "spark")}},
    activator = {name = "PSConstantRateActivator", params = {rate = 100000}},
    components = {
      {name = "PSBoxInitializer", params = {minv = {-250, -250}, maxv = {250, 250}}},
      {name = "PSTimeInitializer", params = {min_life = 0.2, max_life = 0.8}},
      {name = "PSConstColorInitializer", params = {color = color}},
      {name = "PSTimeAlphaUpdater", params = {time_constant = 0.25, max_scale = 2}},
      {name = "PSTimeTerminator"}}}})
  go:add_component("CScripted", {update_thread = coroutine.create(function()
    coroutine.yield()  -- after the first step the sparks are born: stop making more
    system:def():find_component("PSConstantRateActivator"):enabled(0)
    local t = 0
    while t < 1 do
      t = t + world:dt()
      coroutine.yield()
    end
    go:delete_me(1)
  end)})
end

return sparks
