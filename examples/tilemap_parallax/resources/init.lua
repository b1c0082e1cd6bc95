-- Tile map parallax: a landscape drawn in Tiled whose far layers scroll
-- slower than the near ones as the camera pans across it and back.
--
-- Left and right arrow keys pan the camera the other way round; otherwise
-- it keeps going.
--
-- The landscape was drawn in the Tiled map editor (map/landscape.tmx, its
-- tileset map/tiles.png): far hills with a parallax factor of 0.3 across,
-- near hills of 0.6, the ground (an ordinary layer, factor 1) and an object
-- layer of clouds (0.15), each cloud one small tile stretched to the
-- object's size. It was imported with
--   python3 ../../tools/tiled_import.py map/landscape.tmx resources/landscape
-- and `tiled.build` gives each layer its factors: a layer moves by its
-- factor times the camera's movement.

function game_init()
  world:gravity({0, 0})
  local land = require("landscape")
  -- parallax_origin: the view centre at which every layer lies where the
  -- map puts it. The camera starts at the map's left edge, so its view
  -- centre there (the window's centre) lines the layers up as drawn.
  require("tiled").build(world, land, {parallax_origin = {640, 360}})

  local width = land.width * land.tile_width
  local view = camera:world2camera()  -- changes to it move the view
  local left, speed = 0, 200          -- pixels, pixels per second
  game:set_keybinding("K_LEFT", function(v) if v > 0 then speed = -math.abs(speed) end end)
  game:set_keybinding("K_RIGHT", function(v) if v > 0 then speed = math.abs(speed) end end)
  world:create_go():add_component("CScripted", {update_thread = coroutine.create(function()
    while true do
      left = left + speed * world:dt()
      if left > width - 1280 then left, speed = width - 1280, -speed end
      if left < 0 then left, speed = 0, -speed end
      view:orthographic_proj(left, left + 1280, 0, 720, -1, 1)
      coroutine.yield()
    end
  end)})
end
