-- The benchmark game of bench/games/zinder in LÖVE: the same workloads,
-- chosen by the same environment variables (BENCH_WORKLOAD, BENCH_N,
-- BENCH_DRAW, BENCH_SETTLE, BENCH_FRAMES), written the way a LÖVE user
-- would write them. It prints one "love ..." line of figures and quits.
--   scripted   N objects, each a Lua object whose update(dt) moves it
--              along an ellipse, called from love.update; each drawn as a
--              16 x 16 picture (every channel 200)
--   bunnymark  N sprites bouncing under gravity (bench/love_bunnymark's
--              scene), BENCH_SIZE large (26 x 37 px) or small (3 x 4 px),
--              drawn one love.graphics.draw each (LÖVE batches them)
local workload = os.getenv("BENCH_WORKLOAD") or "scripted"
local n = tonumber(os.getenv("BENCH_N") or "") or 1000
local draw = os.getenv("BENCH_DRAW") ~= "0"
local settle = tonumber(os.getenv("BENCH_SETTLE") or "") or 30
local frames = tonumber(os.getenv("BENCH_FRAMES") or "") or 300

local function rss_kb()
  local f = io.open("/proc/self/status")
  if not f then return 0 end
  local text = f:read("*a")
  f:close()
  return tonumber(text:match("VmRSS:%s*(%d+)")) or 0
end

local objects, image = {}, nil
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

-- The bunnymark's pictures and motion, as in bench/love_bunnymark.
local big = (os.getenv("BENCH_SIZE") or "large") == "large"
local bw, bh = 3, 4
if big then bw, bh = 26, 37 end
local maxx, maxy = 1280 - bw, 720 - bh
local xs, ys, vxs, vys = {}, {}, {}, {}

local function bunny_picture()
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

local update_scene, draw_scene

function love.load()
  if workload == "bunnymark" then
    image = bunny_picture()
    for i = 1, n do
      xs[i] = (i * 37) % maxx
      ys[i] = (i * 91) % maxy
      vxs[i] = (i % 19) * 0.5 - 4.5
      vys[i] = (i % 23) * 0.4 - 4.4
    end
    update_scene = function()
      for i = 1, n do
        local x, y, vx, vy = xs[i] + vxs[i], ys[i] + vys[i], vxs[i], vys[i] + 0.5
        if x > maxx then x = maxx; vx = -vx elseif x < 0 then x = 0; vx = -vx end
        if y > maxy then y = maxy; vy = -vy elseif y < 0 then y = 0; vy = 0 end
        xs[i], ys[i], vxs[i], vys[i] = x, y, vx, vy
      end
    end
    draw_scene = function()
      local d, img = love.graphics.draw, image
      for i = 1, n do d(img, xs[i], ys[i]) end
    end
  else
    local data = love.image.newImageData(16, 16)
    data:mapPixel(function() return 200 / 255, 200 / 255, 200 / 255, 200 / 255 end)
    image = love.graphics.newImage(data)
    for i = 1, n do objects[i] = Mover.new(i) end
    update_scene = function(dt)
      for i = 1, n do objects[i]:update(dt) end
    end
    draw_scene = function()
      local d, img = love.graphics.draw, image
      for i = 1, n do
        local o = objects[i]
        d(img, o.x - 8, 720 - o.y - 8)
      end
    end
  end
end

local frame, t0, c0 = 0, nil, nil
function love.update(dt)
  update_scene(dt)
  frame = frame + 1
  if frame == settle then
    t0, c0 = love.timer.getTime(), os.clock()
  elseif frame == settle + frames then
    local seconds, cpu = love.timer.getTime() - t0, os.clock() - c0
    print(string.format("love %s n=%d draw=%d ms=%.2f fps=%.1f cpu_ms=%.2f rss_kb=%d", workload, n,
                        draw and 1 or 0, seconds * 1000 / frames, frames / seconds,
                        cpu * 1000 / frames, rss_kb()))
    io.stdout:flush()
    love.event.quit()
  end
end

function love.draw()
  if draw then draw_scene() end
end
