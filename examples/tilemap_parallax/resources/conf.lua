-- Read before the window opens: the title, and the sky's colour (the map's
-- background colour in Tiled) as the colour each frame starts from.
function conf(t)
  t.title = "Tile map parallax"
  t.clear_color = {0.612, 0.769, 0.910}
end
