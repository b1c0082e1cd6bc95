-- The benchmark game of bench/games/zinder in LÖVE: the same workloads,
-- chosen by the same environment variables (BENCH_WORKLOAD, BENCH_N,
-- BENCH_DRAW, BENCH_SETTLE, BENCH_FRAMES), written the way a LÖVE user
-- would write them, one file a workload in this folder:
--   bunnymark  N sprites bouncing (BENCH_SIZE large or small)
--   scripted   N Lua objects, each moved by its own update(dt)
--   particles  a ParticleSystem of N particles
--   text       N lines of love.graphics.print a frame
--   tilemap    a 256 x 256 tile map scrolled, a SpriteBatch of the visible tiles
--   pit        N boxes falling into a pit under love.physics
-- A workload file returns function(n, draw) giving a scene: update(dt),
-- draw() and a label; a scene with its own end (the pit) prints its own
-- line. Otherwise this file times `frames` frames after `settle` and prints
-- one "love ..." line of figures, as bench/games/zinder does, and quits.
local workload = os.getenv("BENCH_WORKLOAD") or "scripted"
local n = tonumber(os.getenv("BENCH_N") or "") or 1000
local draw = os.getenv("BENCH_DRAW") ~= "0"
local settle = tonumber(os.getenv("BENCH_SETTLE") or "") or 30
local frames = tonumber(os.getenv("BENCH_FRAMES") or "") or 300

-- Resident size of this process in kilobytes.
function rss_kb()
  local f = io.open("/proc/self/status")
  if not f then return 0 end
  local text = f:read("*a")
  f:close()
  return tonumber(text:match("VmRSS:%s*(%d+)")) or 0
end

local scene

function love.load()
  scene = require(workload)(n, draw)
end

local frame, t0, c0 = 0, nil, nil
function love.update(dt)
  scene.update(dt)
  if scene.own_end then return end
  frame = frame + 1
  if frame == settle then
    t0, c0 = love.timer.getTime(), os.clock()
  elseif frame == settle + frames then
    local seconds, cpu = love.timer.getTime() - t0, os.clock() - c0
    print(string.format("love %s ms=%.2f fps=%.1f cpu_ms=%.2f rss_kb=%d", scene.label,
                        seconds * 1000 / frames, frames / seconds, cpu * 1000 / frames, rss_kb()))
    io.stdout:flush()
    love.event.quit()
  end
end

function love.draw()
  if draw then scene.draw() end
end
