-- Particles: a ParticleSystem of N particles kept full (an emission rate
-- of N a second against lives of 1 to 3 s), first spread over most of the
-- window, then born around the emitter flying up at 60 to 260 px/s,
-- falling at 98 px/s^2, fading out as they grow; each the 4 x 4 spark
-- picture of bench/games/zinder. One love.graphics.draw of the system a
-- frame.
return function(n, draw)
  local data = love.image.newImageData(4, 4)
  data:mapPixel(function(x, y)
    local inner = x > 0 and x < 3 and y > 0 and y < 3
    return 1, 180 / 255, 60 / 255, inner and 1 or 120 / 255
  end)
  local system = love.graphics.newParticleSystem(love.graphics.newImage(data), n)
  system:setParticleLifetime(1, 3)
  system:setEmissionRate(n)
  system:setDirection(-math.pi / 2)
  system:setSpread(1.3)
  system:setSpeed(60, 260)
  system:setLinearAcceleration(0, 98, 0, 98)
  system:setColors(1, 1, 1, 1, 1, 1, 1, 0)
  system:setSizes(0.1, 1)
  system:setEmissionArea("uniform", 600, 300)
  system:setPosition(640, 370)
  system:emit(n)
  system:setEmissionArea("uniform", 20, 20)
  system:setPosition(640, 520)
  return {
    label = string.format("particles n=%d", n),
    update = function(dt) system:update(dt) end,
    draw = function() love.graphics.draw(system) end,
  }
end
