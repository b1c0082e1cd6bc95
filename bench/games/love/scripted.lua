-- Scripted objects: N objects, each a Lua object whose update(dt) moves it
-- along an ellipse, called from love.update; each drawn as a 16 x 16
-- picture (every channel 200).
local Mover = {}
Mover.__index = Mover

function Mover.new(i)
  return setmetatable({i = i, t = 0, x = 0, y = 0, r1 = 40 + i % 580, r2 = 20 + i % 320}, Mover)
end

function Mover:update(dt)
  self.t = self.t + dt
  local a = self.i * 0.618 + self.t
  self.x = 640 + self.r1 * math.cos(a)
  self.y = 360 + self.r2 * math.sin(a)
end

return function(n, draw)
  local data = love.image.newImageData(16, 16)
  data:mapPixel(function() return 200 / 255, 200 / 255, 200 / 255, 200 / 255 end)
  local image = love.graphics.newImage(data)
  local objects = {}
  for i = 1, n do objects[i] = Mover.new(i) end
  return {
    label = string.format("scripted n=%d draw=%d", n, draw and 1 or 0),
    update = function(dt)
      for i = 1, n do objects[i]:update(dt) end
    end,
    draw = function()
      local d, img = love.graphics.draw, image
      for i = 1, n do
        local o = objects[i]
        d(img, o.x - 8, 720 - o.y - 8)
      end
    end,
  }
end
