-- Physics: N dynamic 16 x 16 px boxes (density 1, friction 0.3, free to
-- turn) dropped in a grid, 64 to a row 20 px apart, into a static pit 1,280
-- px wide whose floor and walls are edges, under 9.8 m/s^2 at 64 px to the
-- metre, for 10 simulated seconds: the world's own 5 ms steps, the frames
-- paced to 60 a second as a display would (so idle time is slept, not
-- counted). Drawing is off (the world's render pass is switched off; the
-- window is still cleared and shown every frame), as in bench/games/love.
-- Prints "zinder pit n=N sim_per_cpu=<simulated seconds per CPU second>
-- cpu_ms=<CPU ms per simulated second> ms=<wall ms per simulated second>".
return function(n, draw, measure)
  game:set_window({fps_max = 60})
  local w = game:create_world()
  w:gravity({0, -9.8 * 64})
  if not draw then w:render_disabled(1) end
  local pit = w:create_go()
  for _, e in ipairs({{{0, 0}, {1280, 0}}, {{0, 0}, {0, 40000}}, {{1280, 0}, {1280, 40000}}}) do
    pit:add_component("CSensor", {fixture = {type = "edge", p1 = e[1], p2 = e[2]}})
  end
  local entry = game:atlas_entry("resources/dot", "dot")
  for i = 0, n - 1 do
    local go = w:create_go()
    go:body_type(2)
    go:fixed_rotation(0)
    go:pos({30 + 20 * (i % 64), 30 + 20 * math.floor(i / 64)})
    go:add_component("CSensor", {fixture = {type = "rect", w = 16, h = 16, density = 1, friction = 0.3}})
    if draw then go:add_component("CStaticSprite", {entry = entry}) end
  end
  -- Resumed every step from the first: adds up the simulated time.
  pit:add_component("CScripted", {update_thread = coroutine.create(function()
    local t0, c0, simulated = measure.wall(), os.clock(), 0
    while simulated < 10 do
      coroutine.yield()
      simulated = simulated + w:dt()
    end
    local seconds, cpu = measure.wall() - t0, os.clock() - c0
    print(string.format("zinder pit n=%d draw=%d sim_per_cpu=%.3f cpu_ms=%.1f ms=%.1f rss_kb=%d", n,
                        draw and 1 or 0, simulated / cpu, cpu * 1000 / simulated,
                        seconds * 1000 / simulated, measure.rss_kb()))
    io.stdout:flush()
    os.exit(0)
  end)})
end
