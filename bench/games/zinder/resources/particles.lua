-- Particles: one CParticleSystem of N slots, every slot alive (the default
-- activator brings each slot back to life the update after its time runs
-- out), born in a box over most of the window and then around the emitter
-- with an upward velocity, life 1 to 3 s, falling under a constant
-- acceleration, fading and growing with time; each drawn as the 4 x 4
-- spark picture multiplied by its colour. bench/games/love draws the same
-- with a ParticleSystem.
return function(n, draw, measure, settle, frames)
  local w = game:create_world()
  w:gravity({0, 0})
  if not draw then w:render_disabled(1) end
  local go = w:create_go()
  go:pos({640, 200})
  go:add_component("CParticleSystem", {def = {n = n,
    renderer = {name = "PSC_E2SystemRenderer", params = {entry = game:atlas_entry("resources/spark", "spark")}},
    components = {
      {name = "PSBoxInitializer", params = {initial = {-600, -150, 600, 450},
        refresh = {-20, -20, 20, 20}, minv = {-120, 60}, maxv = {120, 260}}},
      {name = "PSTimeInitializer", params = {min_life = 1, max_life = 3}},
      {name = "PSConstColorInitializer"},
      {name = "PSConstantAccelerationUpdater", params = {acc = {0, -98}}},
      {name = "PSTimeAlphaUpdater", params = {time_constant = 0.8, max_scale = 1}},
      {name = "PSTimeTerminator"}}}})
  measure.frames(string.format("particles n=%d", n), settle, frames)
end
