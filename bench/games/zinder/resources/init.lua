-- The benchmark game: one workload a run, the same scenes as
-- bench/games/love, chosen by environment variables:
--   BENCH_WORKLOAD  a file of this folder: bunnymark (BENCH_SIZE large or
--                   small), scripted, particles, text (BENCH_FONT, a
--                   TrueType file), tilemap, pit
--   BENCH_N         how many objects (1000 by default)
--   BENCH_DRAW      0 to switch the scene's drawing off
--   BENCH_SETTLE, BENCH_FRAMES   frames before timing and frames timed
-- It prints one "zinder ..." line of figures and ends (see measure.lua; the
-- pit ends after 10 simulated seconds instead of a count of frames).
local measure = require("measure")

function game_init()
  local workload = os.getenv("BENCH_WORKLOAD") or "scripted"
  local n = tonumber(os.getenv("BENCH_N") or "") or 1000
  local draw = os.getenv("BENCH_DRAW") ~= "0"
  local settle = tonumber(os.getenv("BENCH_SETTLE") or "") or 30
  local frames = tonumber(os.getenv("BENCH_FRAMES") or "") or 300
  require(workload)(n, draw, measure, settle, frames)
end
