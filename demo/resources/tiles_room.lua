-- The tile room, lower right: a map drawn in the Tiled map editor
-- (demo/art/tiles_room/tiles_room.tmx, made by tools/make_tiles_room.py)
-- with a floor layer, a wall layer and an object layer placing the lamp and
-- the creatures, imported with tools/tiled_import.py into the module
-- resources/room_map.lua and the files it names, and built by the engine's
-- `tiled` module. It lives in a world of its own, dimmed, with a lamp that
-- starts where the map puts it and then follows the player's ship: the
-- lamp's place in the room is the ship's place on the screen, scaled down,
-- and it waits where it is while that place is in a wall. The lamp's light
-- is cast from the map's walls each frame, so the walls throw shadows.
--
-- room.map (the walls and walk bits of both layers), room.walls,
-- room.spawns (the map's objects), room.origin and room.world are there for
-- others to build on (creatures walking the floor, path finding).
local room = {origin = {720, 20}}

local TILES, DARK, LIGHT, LAMP = 1, 2, 4, 5
local SCREEN_W, SCREEN_H = 1280, 720

function room.add(player)
  local rw = game:create_world()
  rw:gravity({0, 0})
  room.world = rw
  local built = require("tiled").build(rw, require("room_map"), {origin = room.origin, layer = TILES})
  local map = built.logic
  room.map = map
  room.spawns = built.objects
  local w = map:width_IT() * map:tile_width_IP()
  local h = map:height_IT() * map:tile_height_IP()
  local ox, oy = room.origin[1], room.origin[2]
  local shade = rw:create_go()
  shade:pos({ox + w / 2, oy + h / 2})
  shade:add_component("CTestDisplay", {w = w, h = h, color = {0.02, 0.02, 0.08, 0.6}, layer = DARK})

  local walls = built.walls
  room.walls = walls

  local light = game:create_object("LightCaster")
  light:min_color({1, 0.92, 0.7, 0.75})
  light:max_color({1, 0.75, 0.35, 0})
  light:max_range(240)
  light:max_angle_step(0.12)
  local lit = game:create_object("Mesh")
  local lamp = rw:create_go()
  lamp:pos(room.origin)  -- the light mesh is built in the map's own coordinates
  lamp:add_component("CMesh", {mesh = lit, layer = LIGHT})
  local bulb = rw:create_go()
  bulb:add_component("CTestDisplay", {w = 6, h = 6, color = {1, 0.95, 0.6, 1}, layer = LAMP})

  -- Where the map's lamp object stands, in map pixels.
  local start = built.named.lamp.pos
  local at = {start[1] - ox, start[2] - oy}
  lamp:add_component("CScripted", {update_thread = coroutine.create(function()
    while true do
      local p = player:pos()
      -- Half a pixel off the tile grid: a lamp exactly on a wall's line
      -- would see along it. Kept inside the room: a ship at the screen's
      -- far edge would otherwise map past the last tile.
      local want = {math.min((p[1] % SCREEN_W) / SCREEN_W * w + 0.5, w - 0.5),
                    math.min((p[2] % SCREEN_H) / SCREEN_H * h + 0.5, h - 0.5)}
      if bit32.band(map:tile_bitmask(map:vector_tileposition(want)), 1) == 0 then at = want end
      lit:clear()
      light:compute_light_mesh(lit, walls, at)
      bulb:pos({ox + at[1], oy + at[2]})
      coroutine.yield()
    end
  end)})
end

return room
