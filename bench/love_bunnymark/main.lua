-- The engine's bunnymark (bench/bench_bunnymark.cpp) in LÖVE: N sprites
-- bouncing under gravity in a 1280 x 720 window, moved every frame by the
-- same Lua code and drawn one love.graphics.draw each (LÖVE batches
-- consecutive draws of one image itself). Pictures of 26 x 37 px ("large")
-- or 3 x 4 px ("small") with the same texels as the engine's.
--   love bench/love_bunnymark N large|small [frames]
--     settles 30 frames, then prints "love bunnymark N SIZE fps=<f>" over
--     `frames` frames (300 by default) and quits.
--   love bench/love_bunnymark max60 large|small
--     prints "love bunnymark max60 SIZE n=<largest N holding 60 fps>",
--     found as the engine's bench finds it: doubling from 1,000, then
--     bisecting to within 2%, 10 settling and 60 timed frames a try.
local mode, size = arg[2], arg[3] or "large"
local big = size == "large"
local bw, bh = 3, 4
if big then bw, bh = 26, 37 end
local maxx, maxy = 1280 - bw, 720 - bh
local image
local n = 0
local xs, ys, vxs, vys = {}, {}, {}, {}

local function make_scene(count)
  n = count
  for i = 1, n do
    xs[i] = (i * 37) % maxx
    ys[i] = (i * 91) % maxy
    vxs[i] = (i % 19) * 0.5 - 4.5
    vys[i] = (i % 23) * 0.4 - 4.4
  end
end

local function picture()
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
  return love.graphics.newImage(data)
end

-- One run of `frames` timed frames after `settle`; `done(fps)` is called at the end.
local frame, settle, frames, started, done = 0, 0, 0, nil, nil
local function measure(count, settle_frames, timed, callback)
  make_scene(count)
  frame, settle, frames, started, done = 0, settle_frames, timed, nil, callback
end

local lo, hi = 0, nil
local function try_next(fps)
  io.stderr:write(string.format("  %d sprites: %.1f fps\n", n, fps))
  if fps >= 60 then lo = n else hi = n end
  local next
  if not hi then
    next = n * 2
  elseif hi - lo <= hi / 50 then
    print(string.format("love bunnymark max60 %s n=%d", size, lo))
    love.event.quit()
    return
  else
    next = math.floor((lo + hi) / 2)
  end
  measure(next, 10, 60, try_next)
end

function love.load()
  image = picture()
  if mode == "max60" then
    measure(1000, 10, 60, try_next)
  else
    local count = tonumber(mode) or 1000
    measure(count, 30, tonumber(arg[4]) or 300, function(fps)
      print(string.format("love bunnymark %d %s fps=%.1f", count, size, fps))
      love.event.quit()
    end)
  end
end

function love.update()
  for i = 1, n do
    local x, y, vx, vy = xs[i] + vxs[i], ys[i] + vys[i], vxs[i], vys[i] + 0.5
    if x > maxx then x = maxx; vx = -vx elseif x < 0 then x = 0; vx = -vx end
    if y > maxy then y = maxy; vy = -vy elseif y < 0 then y = 0; vy = 0 end
    xs[i], ys[i], vxs[i], vys[i] = x, y, vx, vy
  end
  frame = frame + 1
  if frame == settle then started = love.timer.getTime() end
  if frame == settle + frames then
    done(frames / (love.timer.getTime() - started))
  end
end

function love.draw()
  local draw, img = love.graphics.draw, image
  for i = 1, n do draw(img, xs[i], ys[i]) end
end
