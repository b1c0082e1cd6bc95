-- Physics: N dynamic 16 x 16 px boxes (density 1, friction 0.3) dropped in
-- a grid, 64 to a row 20 px apart, into a static pit 1,280 px wide whose
-- floor and walls are edges, under 9.8 m/s^2 at 64 px to the metre
-- (love.physics.setMeter(64)), for 10 simulated seconds: world:update(1/60)
-- once a frame, as on a 60 Hz display. Drawing is off unless BENCH_DRAW=1
-- (then each box is a 16 x 16 picture, turned with its body). Prints
-- "love pit n=N sim_per_cpu=<simulated seconds per CPU second>
-- cpu_ms=<CPU ms per simulated second> ms=<wall ms per simulated second>"
-- and quits.
return function(n, draw)
  love.physics.setMeter(64)
  local world = love.physics.newWorld(0, 9.8 * 64, true)
  local pit = love.physics.newBody(world, 0, 0, "static")
  for _, e in ipairs({{0, 0, 1280, 0}, {0, 0, 0, -40000}, {1280, 0, 1280, -40000}}) do
    love.physics.newFixture(pit, love.physics.newEdgeShape(e[1], e[2], e[3], e[4]))
  end
  local shape = love.physics.newRectangleShape(16, 16)
  local bodies = {}
  for i = 0, n - 1 do
    local body = love.physics.newBody(world, 30 + 20 * (i % 64), -(30 + 20 * math.floor(i / 64)), "dynamic")
    love.physics.newFixture(body, shape, 1):setFriction(0.3)
    bodies[#bodies + 1] = body
  end
  local data = love.image.newImageData(16, 16)
  data:mapPixel(function() return 200 / 255, 200 / 255, 200 / 255, 200 / 255 end)
  local image = love.graphics.newImage(data)
  local simulated, t0, c0 = 0, nil, nil
  return {
    own_end = true,
    update = function()
      if not t0 then t0, c0 = love.timer.getTime(), os.clock() end
      world:update(1 / 60)
      simulated = simulated + 1 / 60
      if simulated >= 10 - 1e-9 then
        local seconds, cpu = love.timer.getTime() - t0, os.clock() - c0
        print(string.format("love pit n=%d draw=%d sim_per_cpu=%.3f cpu_ms=%.1f ms=%.1f rss_kb=%d", n,
                            draw and 1 or 0, simulated / cpu, cpu * 1000 / simulated,
                            seconds * 1000 / simulated, rss_kb()))
        io.stdout:flush()
        love.event.quit()
      end
    end,
    draw = function()
      love.graphics.push()
      love.graphics.translate(0, 720)
      for i = 1, #bodies do
        local b = bodies[i]
        love.graphics.draw(image, b:getX(), b:getY(), b:getAngle(), 1, 1, 8, 8)
      end
      love.graphics.pop()
    end,
  }
end
