-- The benchmark game: one workload a run, the same scenes as
-- bench/games/love, chosen by environment variables:
--   BENCH_WORKLOAD  a file of this folder (scripted, ...)
--   BENCH_N         how many objects (1000 by default)
--   BENCH_DRAW      0 to switch the scene's drawing off
--   BENCH_SETTLE, BENCH_FRAMES   frames before timing and frames timed
-- It prints one "zinder ..." line of figures and ends (see measure.lua).
local measure = require("measure")

function game_init()
  local workload = os.getenv("BENCH_WORKLOAD") or "scripted"
  local n = tonumber(os.getenv("BENCH_N") or "") or 1000
  local draw = os.getenv("BENCH_DRAW") ~= "0"
  local settle = tonumber(os.getenv("BENCH_SETTLE") or "") or 30
  local frames = tonumber(os.getenv("BENCH_FRAMES") or "") or 300
  require(workload)(n, draw, measure, settle, frames)
end
