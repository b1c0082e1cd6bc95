-- Creatures in the tile room (resources/tiles_room.lua), where the room's
-- Tiled map places them (its "walker" and "hunter" objects): walkers that
-- find a path over the room's walk bits to the point the player clicks and
-- follow it (FollowPathBrain), turning green when they have come to rest at
-- its end; and a hunter that pursues the player's ship (PursuitBrain) while
-- the ship is over the room, or the nearest point of the room otherwise.
-- Walls are solid for all of them; they pass through one another.
--
-- The path finder places a map's origin at (0, 0) of the world, so the
-- creatures live in a world of their own whose camera shows its (0, 0) at
-- the room's origin on the screen.
local creatures = {}

local W, H = 1280, 720
local BODY = 3
local WALK, WALL, AT_PATH_END = 4, 1, 4
local ORANGE, GREEN, RED = {1, 0.55, 0.15, 1}, {0.3, 0.9, 0.35, 1}, {0.95, 0.15, 0.2, 1}

local finder
local map, origin
local walkers = {}

local function clamp(v, lo, hi)
  return math.max(lo, math.min(hi, v))
end

local function walkable_tile(t)
  if t[1] < 0 or t[2] < 0 or t[1] >= map:width_IT() or t[2] >= map:height_IT() then
    return false
  end
  return bit32.band(map:tile_bitmask(t), WALK) ~= 0
end

local function walkable(p)
  return walkable_tile(map:vector_tileposition(p))
end

-- The walkable tile nearest to `t` (by rings around it), or `t` itself.
local function floor_near(t)
  for r = 0, math.max(map:width_IT(), map:height_IT()) do
    for dy = -r, r do
      for dx = -r, r do
        local c = {t[1] + dx, t[2] + dy}
        if math.max(math.abs(dx), math.abs(dy)) == r and walkable_tile(c) then return c end
      end
    end
  end
  return t
end

-- The wall tiles as static boxes, one per horizontal run.
local function add_walls(cw)
  local tw, th = map:tile_width_IP(), map:tile_height_IP()
  local solid = cw:create_go()
  for y = 0, map:height_IT() - 1 do
    local x = 0
    while x < map:width_IT() do
      if bit32.band(map:tile_bitmask({x, y}), WALL) ~= 0 then
        local s = x
        while x < map:width_IT() and bit32.band(map:tile_bitmask({x, y}), WALL) ~= 0 do x = x + 1 end
        solid:add_component("CSensor", {fixture = {type = "rect", w = (x - s) * tw, h = th,
          center = {(s + x) * tw / 2, (y + 0.5) * th}}})
      else
        x = x + 1
      end
    end
  end
end

local function creature(cw, tile, color, brain)
  local go = cw:create_go()
  go:pos({(tile[1] + 0.5) * map:tile_width_IP(), (tile[2] + 0.5) * map:tile_height_IP()})
  go:add_component("CSensor", {fixture = {type = "circle", radius = 5, density = 1, friction = 0, group = -1}})
  go:body_type(2)
  local look = go:add_component("CTestDisplay", {w = 10, h = 10, color = color, layer = BODY})
  go:add_component("CBrain", {brain = brain})
  return go, look
end

function creatures.add(room, player)
  map, origin = room.map, room.origin
  finder = game:create_object("TileMapPathfinder")
  local cw = game:create_world()
  cw:gravity({0, 0})
  local camera = cw:stage():find_component("Camera", nil)
  local view = camera:world2camera()
  view:orthographic_proj(-origin[1], W - origin[1], -origin[2], H - origin[2], -1, 1)
  camera:world2camera(view)
  add_walls(cw)

  -- The map's object layer places the creatures: points of type "walker"
  -- and "hunter" (world pixels, the room's origin added).
  local function tile_of(object)
    return map:vector_tileposition({object.pos[1] - origin[1], object.pos[2] - origin[2]})
  end
  local hunter_at = {math.floor(map:width_IT() / 2), math.floor(map:height_IT() / 2)}
  for _, object in ipairs(room.spawns) do
    if object.type == "hunter" then hunter_at = tile_of(object) end
  end
  for _, object in ipairs(room.spawns) do
    if object.type ~= "walker" then goto next end
    local tile = floor_near(tile_of(object))
    local brain = game:create_object("FollowPathBrain")
    brain:params({force_max = 15, speed_max = 90})
    brain:max_offset(6)
    local go, look = creature(cw, tile, ORANGE, brain)
    walkers[#walkers + 1] = {go = go, brain = brain, look = look}
    go:add_component("CScripted", {message_thread = coroutine.create(function(g)
      while true do
        coroutine.yield()
        if g:has_message(AT_PATH_END) then look:color(GREEN) end
      end
    end)})
    ::next::
  end

  -- The hunter's quarry: a body without a shape that stands for the ship
  -- in this world, kept inside the room.
  local quarry = cw:create_go()
  quarry:body_type(1)
  local w = map:width_IT() * map:tile_width_IP()
  local h = map:height_IT() * map:tile_height_IP()
  quarry:add_component("CScripted", {update_thread = coroutine.create(function(g)
    while true do
      local p = player:pos()
      g:pos({clamp(p[1] - origin[1], 0, w), clamp(p[2] - origin[2], 0, h)})
      g:vel(player:vel())
      coroutine.yield()
    end
  end)})
  local hunt = game:create_object("PursuitBrain")
  hunt:params({force_max = 12, speed_max = 70})
  hunt:tgt(quarry)
  creature(cw, floor_near(hunter_at), RED, hunt)
end

-- Send every walker along a path to `point` (screen pixels); a point
-- outside the room's floor is ignored.
function creatures.go_to(point)
  if not map then return end
  local target = {point[1] - origin[1], point[2] - origin[2]}
  if not walkable(target) then return end
  for _, c in ipairs(walkers) do
    -- Searched from the target back to the walker, so the steps lead from
    -- the walker to the target in increasing order.
    local path = finder:findpath(map, target, c.go:pos())
    if path then
      c.brain:path(path)
      c.look:color(ORANGE)
    end
  end
end

return creatures
