-- The engine's text bench (bench/bench_text.cpp) in LÖVE: N lines of 44
-- characters printed every frame with love.graphics.print, in DejaVu Sans
-- at 16 from the same font file, at the same places.
--   love bench/love_text N [frames]
--     settles 10 frames, then prints "love text N fps=<f>" over `frames`
--     frames (100 by default) and quits.
local n = tonumber(arg[2]) or 1000
local frames = tonumber(arg[3]) or 100
local font, lines, xs, ys
local frame, t0 = 0, 0

function love.load()
  local file = io.open("tests/data/fonts/DejaVuSans-subset.ttf", "rb")
  local data = love.filesystem.newFileData(file:read("*a"), "DejaVuSans-subset.ttf")
  file:close()
  font = love.graphics.newFont(data, 16)
  love.graphics.setFont(font)
  lines, xs, ys = {}, {}, {}
  for i = 1, n do
    lines[i] = "The quick brown fox jumps over the lazy dog " .. i % 10
    xs[i] = (i * 7) % 600
    ys[i] = ((i - 1) * 16) % 704  -- y down: the engine's 704 - that, less the line
  end
end

function love.draw()
  love.graphics.clear(0.94, 0.94, 0.88)
  for i = 1, n do love.graphics.print(lines[i], xs[i], ys[i]) end
  frame = frame + 1
  if frame == 10 then t0 = love.timer.getTime() end
  if frame == 10 + frames then
    print(string.format("love text %d fps=%.1f", n, frames / (love.timer.getTime() - t0)))
    love.event.quit()
  end
end
