-- The benchmark game of bench/games/zinder in LÖVE: the same workloads,
-- chosen by the same environment variables (BENCH_WORKLOAD, BENCH_N,
-- BENCH_DRAW, BENCH_SETTLE, BENCH_FRAMES), written the way a LÖVE user
-- would write them. It prints one "love ..." line of figures and quits.
--   scripted   N objects, each a Lua object whose update(dt) moves it
--              along an ellipse, called from love.update; each drawn as a
--              16 x 16 picture (every channel 200)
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

function love.load()
  local data = love.image.newImageData(16, 16)
  data:mapPixel(function() return 200 / 255, 200 / 255, 200 / 255, 200 / 255 end)
  image = love.graphics.newImage(data)
  for i = 1, n do objects[i] = Mover.new(i) end
end

local frame, t0, c0 = 0, nil, nil
function love.update(dt)
  for i = 1, n do objects[i]:update(dt) end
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
  if not draw then return end
  local d, img = love.graphics.draw, image
  for i = 1, n do
    local o = objects[i]
    d(img, o.x - 8, 720 - o.y - 8)
  end
end
