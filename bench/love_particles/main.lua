-- The particle benchmark's workload in LÖVE's built-in particle system:
-- N live particles born in a box, life 1 to 3 s, constant acceleration,
-- alpha fading with time, drawn as 4 x 4 sprites in a 1280 x 720 window.
-- Prints "love particles N fps" after 300 timed frames and quits.
local n = tonumber(arg[2]) or 10000
local system
local frames, started = 0, nil

function love.load()
  local data = love.image.newImageData(4, 4)
  data:mapPixel(function() return 1, 0.6, 0.2, 1 end)
  system = love.graphics.newParticleSystem(love.graphics.newImage(data), n)
  system:setParticleLifetime(1, 3)
  system:setEmissionRate(n / 2)
  system:setEmissionArea("uniform", 600, 340)
  system:setLinearAcceleration(0, -50, 0, -50)
  system:setColors(1, 1, 1, 1, 1, 1, 1, 0)
  system:setPosition(640, 360)
  system:emit(n)
end

function love.update(dt)
  system:update(dt)
  frames = frames + 1
  if frames == 60 then started = love.timer.getTime() end
  if frames == 360 then
    local fps = 300 / (love.timer.getTime() - started)
    print(string.format("love particles %d fps=%.1f live=%d", n, fps, system:getCount()))
    love.event.quit()
  end
end

function love.draw()
  love.graphics.draw(system)
end
