-- Text: N lines a frame, each 40 glyphs ("The quick brown fox jumps over
-- the lazy dog" and a five-digit number), love.graphics.print in a font
-- from love.graphics.newFont(file, 18) of the same TrueType file as
-- bench/games/zinder's (BENCH_FONT, the demo's by default), at the same
-- places: lines 18 px apart down the window, each a little further right.
return function(n, draw)
  local path = os.getenv("BENCH_FONT") or "demo/resources/DejaVuSans.ttf"
  local file = assert(io.open(path, "rb"))
  local font = love.graphics.newFont(love.filesystem.newFileData(file:read("*a"), "font.ttf"), 18)
  file:close()
  love.graphics.setFont(font)
  local lines, xs, ys = {}, {}, {}
  for i = 1, n do
    lines[i] = string.format("The quick brown fox jumps over the lazy dog %05d", i)
    xs[i] = (i * 7) % 600
    -- The other engine puts each line's baseline 702 - ((i - 1) * 18) % 702 px up.
    ys[i] = 720 - (702 - ((i - 1) * 18) % 702) - font:getBaseline()
  end
  return {
    label = string.format("text n=%d", n),
    update = function() end,
    draw = function()
      local print = love.graphics.print
      for i = 1, n do print(lines[i], xs[i], ys[i]) end
    end,
  }
end
