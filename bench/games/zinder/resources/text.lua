-- Text: N lines a frame (1,000 in the table), each 40 glyphs ("The quick
-- brown fox jumps over the lazy dog" and a five-digit number) in DejaVu
-- Sans at 18 pixels from a TrueType file (BENCH_FONT, the demo's by
-- default), each line a CDrawText laid out and drawn every frame. Lines are
-- 18 px apart down the window and back from the top, each a little further
-- right, at the places bench/games/love prints them.
return function(n, draw, measure, settle, frames)
  local w = game:create_world()
  w:gravity({0, 0})
  if not draw then w:render_disabled(1) end
  local font = game:font(os.getenv("BENCH_FONT") or "../../../demo/resources/DejaVuSans.ttf", 18)
  for i = 1, n do
    local go = w:create_go()
    go:pos({(i * 7) % 600, 702 - ((i - 1) * 18) % 702})
    go:add_component("CDrawText", {font = font, color = {1, 1, 1, 1},
      message = string.format("The quick brown fox jumps over the lazy dog %05d", i)})
  end
  measure.frames(string.format("text n=%d", n), settle, frames)
end
