-- Sprites (the bunnymark): N sprites bouncing under gravity, moved every
-- frame in love.update and drawn one love.graphics.draw each (LÖVE batches
-- consecutive draws of one image itself). Pictures of 26 x 37 px
-- (BENCH_SIZE=large) or 3 x 4 px (small), the texels of bench/games/zinder's.
return function(n, draw)
  local big = (os.getenv("BENCH_SIZE") or "large") == "large"
  local bw, bh = 3, 4
  if big then bw, bh = 26, 37 end
  local maxx, maxy = 1280 - bw, 720 - bh
  local xs, ys, vxs, vys = {}, {}, {}, {}
  local data = love.image.newImageData(bw, bh)
  if big then
    data:mapPixel(function(x, y)
      local ear = y < 12 and (x % 13 > 3 and x % 13 < 9)
      local dx, dy = x - 13, y - 24
      local body = y >= 12 and dx * dx * 144 + dy * dy * 169 <= 144 * 169
      if ear or body then return 240 / 255, 240 / 255, 235 / 255, 1 end
      return 240 / 255, 0, 0, 0
    end)
  else
    data:mapPixel(function(x, y)
      if y == 0 or y == 3 then return 200 / 255, 80 / 255, 40 / 255, 1 end
      return 250 / 255, 200 / 255, 60 / 255, 1
    end)
  end
  local image = love.graphics.newImage(data)
  for i = 1, n do
    xs[i] = (i * 37) % maxx
    ys[i] = (i * 91) % maxy
    vxs[i] = (i % 19) * 0.5 - 4.5
    vys[i] = (i % 23) * 0.4 - 4.4
  end
  return {
    label = string.format("sprites n=%d size=%s", n, big and "large" or "small"),
    update = function()
      for i = 1, n do
        local x, y, vx, vy = xs[i] + vxs[i], ys[i] + vys[i], vxs[i], vys[i] + 0.5
        if x > maxx then x = maxx; vx = -vx elseif x < 0 then x = 0; vx = -vx end
        if y > maxy then y = maxy; vy = -vy elseif y < 0 then y = 0; vy = 0 end
        xs[i], ys[i], vxs[i], vys[i] = x, y, vx, vy
      end
    end,
    draw = function()
      local d, img = love.graphics.draw, image
      for i = 1, n do d(img, xs[i], ys[i]) end
    end,
  }
end
