-- Tile map and path finding: a room drawn in Tiled, and a ship that finds its way to where you click.
--
-- Left mouse button: the ship finds the shortest way over the floor to the
-- tile under the pointer and flies along it; the way is drawn as a line.
-- A click on a wall is ignored.
--
-- The room was drawn in the Tiled map editor (map/room.tmx, its tileset
-- map/tiles.png): a floor layer, a wall layer (where floor lies below a
-- wall, its lit edge is the top edge's tile flipped upside down), a layer
-- of animated torches and an object layer naming the ship's start and its
-- first goal. It was imported with
--   python3 ../../tools/tiled_import.py map/room.tmx resources/room
-- into resources/room.lua, which describes the map, and the tile maps and
-- atlas it names. Each Tiled tile's properties became flag bits: "wall" is
-- 1, "walk" is 4; resources/room.map holds those of every layer.
local WALK = 4
local ARRIVED = 4  -- the message kind a FollowPathBrain sends at the end of its path

local map, finder, ship, brain, trail
local mouse = {0, 0}

-- A point (in pixels) the ship may walk to: inside the map, on a floor
-- tile. (The map's sizes: _IT in tiles, _IP in pixels.)
local function walkable(p)
  local w = map:width_IT() * map:tile_width_IP()
  local h = map:height_IT() * map:tile_height_IP()
  if p[1] < 0 or p[2] < 0 or p[1] >= w or p[2] >= h then return false end
  return bit32.band(map:tile_bitmask(map:vector_tileposition(p)), WALK) ~= 0
end

local function go_to(target)
  if not walkable(target) then return end
  -- findpath(map, from, to) lists its steps from `to` back to `from`, and a
  -- FollowPathBrain walks them in that order: so the target comes first.
  local path = finder:findpath(map, target, ship:pos())
  if not path then return end  -- no way there (a closed-off part of the room)
  brain:path(path)
  -- The way as a line through the tile centres, in world pixels.
  trail:clear()
  for i = 0, path:nsteps() - 1 do
    trail:add_point(path:step(i), {0.15, 0.3, 1, 1})
  end
end

function game_init()
  world:gravity({0, 0})  -- the room is seen from above: nothing falls

  -- The map in one call: each tile layer drawn in order on camera layer
  -- 0, the torches animated, and `room.logic` (the walls and walk bits of
  -- all layers) with a path finder over it. Path finding puts the map's
  -- corner at the world's (0, 0), so the map is built there too.
  local room = require("tiled").build(world, require("room"), {layer = 0})
  map, finder = room.logic, room.finder

  -- The way ahead: a mesh drawn as a line strip (mesh type 2). Camera
  -- layers go from 0, drawn first, to 6: the tiles are on 0, the line on
  -- 1, the ship on 2.
  trail = game:create_object("Mesh")
  trail:type(2)
  world:create_go():add_component("CMesh", {mesh = trail, layer = 1})

  -- The ship: a dynamic body with a round shape (so it has mass for the
  -- brain's forces to move), a picture, and a brain that steers it.
  ship = world:create_go()
  ship:pos(room.named["start"].pos)  -- where the map's object layer puts it
  ship:add_component("CSensor", {fixture = {type = "circle", radius = 12, density = 1}})
  ship:body_type(2)
  ship:add_component("CStaticSprite", {entry = game:atlas_entry("resources/sprites", "ship"), layer = 2})
  brain = game:create_object("FollowPathBrain")
  brain:params({force_max = 400, speed_max = 320})
  brain:max_offset(16)
  ship:add_component("CBrain", {brain = brain})

  -- A scripted component: its update coroutine runs once every update
  -- step (each coroutine.yield() waits for the next), its message
  -- coroutine whenever messages have arrived for the game object.
  ship:add_component("CScripted", {
    update_thread = coroutine.create(function(go)
      while true do
        local v = go:vel()
        if v[1] * v[1] + v[2] * v[2] > 400 then go:angle(math.atan2(v[2], v[1])) end
        coroutine.yield()
      end
    end),
    message_thread = coroutine.create(function(go)
      while true do
        coroutine.yield()
        if go:has_message(ARRIVED) then trail:clear() end
      end
    end)})

  game:set_sibinding("SI_MOUSE", function(x, y) mouse = {x, y} end)
  game:set_keybinding("K_MOUSE1", function(v)
    if v > 0 then go_to(mouse) end
  end)
  go_to(room.named["first goal"].pos)  -- a first trip, to the map's goal
end
