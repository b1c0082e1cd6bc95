-- Builds a map imported from the Tiled editor (the Lua module that
-- tools/tiled_import.py writes) in one call:
--
--   local tiled = require("tiled")
--   local room = tiled.build(world, require("room"), {origin = {100, 40}})
--
-- It makes one game object per tile layer with a CDrawTilemap, in the map's
-- drawing order (later layers over earlier ones on the same camera layer;
-- an image layer is a map of one tile), a CStaticSprite for each tile
-- object (over the maps of its camera layer; a CColoredSprite of the
-- object's size for one stretched in Tiled), the walls of the
-- tiles whose `wall` property is set, and a path finder over the tiles
-- whose `walk` property is set, and animates animated tiles. Layers with
-- parallax factors scroll as Tiled shows them, by the factor times the
-- camera's movement (the `parallax` of CDrawTilemap and of the tile
-- objects' sprites, per camera, the view centre measured from the map's
-- parallax origin). It returns a table:
--
--   layers      the module's layers in order, each with `go` and `draw`
--               (CDrawTilemap) and `map` (TileMap) for tile and image
--               layers (no `draw` for hidden ones)
--   layer       the same, by name
--   logic       a TileMap of every tile layer's wall and walk bits, drawing
--               nothing, in map pixels (its corner at the world's (0, 0))
--   walls       a Walls object of those bits' edges, in map pixels
--   finder      a TileMapPathfinder: finder:findpath(room.logic, to, from)
--   objects     every object of the object layers, in order; `pos` and
--               `centre` moved into world pixels (the origin added)
--   named       the first object of each name
--   origin      where the map's bottom-left corner is
--
-- Options: `origin` (world pixels, {0, 0} by default), `layer` (the camera
-- layer of the drawing, 3 by default; a Tiled layer's own `layer` property
-- wins), `objects` (false: draw no tile objects), `parallax_origin` (the
-- camera's view centre, in world pixels, at which layers with parallax
-- factors lie where the map puts them; by default the map's parallax
-- origin, its top-left corner unless the map names another).
local tiled = {}

local function shifted(p, by)
  return {p[1] + by[1], p[2] + by[2]}
end

-- Swaps the specs of animated tiles as their frames' times pass. Each
-- animated spec runs its own clock, as Tiled runs one per animated tile.
local function animate(world, go, map, atlas, animations)
  local tracks = {}
  for _, a in ipairs(animations) do
    local frames, total = {}, 0
    for _, f in ipairs(a.frames) do
      frames[#frames + 1] = {entry = game:atlas_entry(atlas, f[1]), ms = math.max(f[2], 1)}
      total = total + math.max(f[2], 1)
    end
    tracks[#tracks + 1] = {spec = a.spec, flags = a.flags, frames = frames, total = total, shown = 1}
  end
  go:add_component("CScripted", {update_thread = coroutine.create(function()
    local ms = 0
    while true do
      ms = ms + world:dt() * 1000
      for _, t in ipairs(tracks) do
        local at, k = ms % t.total, 1
        while at >= t.frames[k].ms do
          at = at - t.frames[k].ms
          k = k + 1
        end
        if k ~= t.shown then
          t.shown = k
          map:set_spec(t.spec, {t.frames[k].entry, t.flags})
        end
      end
      coroutine.yield()
    end
  end)})
end

-- A tile object's sprite: the tile's picture, stretched to the object's
-- size when that differs from the picture's (as Tiled draws it).
-- `look` holds the sprite's camera layer and parallax.
local function sprite(world, atlas, entry, centre, angle, size, look)
  local go = world:create_go()
  go:pos(centre)
  if angle and angle ~= 0 then go:angle(angle) end
  local picture = game:atlas_entry(atlas, entry)
  local w, h = size and size[1] or 0, size and size[2] or 0
  local properties = {entry = picture}
  for k, v in pairs(look) do properties[k] = v end
  if w > 0 and h > 0 and (w ~= picture.w or h ~= picture.h) then
    properties.w, properties.h = w, h
    go:add_component("CColoredSprite", properties)
  else
    go:add_component("CStaticSprite", properties)
  end
  return go
end

function tiled.build(world, module, options)
  options = options or {}
  local origin = options.origin or {0, 0}
  local factory = game:create_object("TileMapFactory")
  local built = {layers = {}, layer = {}, objects = {}, named = {}, origin = origin}
  -- Tiled's parallax origin is the map's top-left corner unless the map
  -- names another.
  local parallax_origin = options.parallax_origin or
    shifted(origin, module.parallax_origin or {0, module.height * module.tile_height})

  for _, source in ipairs(module.layers) do
    local layer = {}
    for k, v in pairs(source) do layer[k] = v end
    local camera_layer = (layer.properties and layer.properties.layer) or options.layer or 3
    local look = {layer = camera_layer, parallax = {layer.parallaxx or 1, layer.parallaxy or 1},
                  parallax_origin = parallax_origin}
    if layer.file then  -- tile layers, and image layers as maps of one tile
      layer.map = factory:from_file(layer.file)
      layer.go = world:create_go()
      layer.go:pos(shifted(origin, layer.offset))
      if layer.visible then
        local drawing = {map = layer.map}
        for k, v in pairs(look) do drawing[k] = v end
        layer.draw = layer.go:add_component("CDrawTilemap", drawing)
      end
      if layer.animations then animate(world, layer.go, layer.map, module.atlas, layer.animations) end
    elseif layer.type == "objects" then
      for _, o in ipairs(layer.objects) do
        local object = {}
        for k, v in pairs(o) do object[k] = v end
        object.layer = layer.name
        object.pos = shifted(shifted(o.pos, layer.offset), origin)
        object.centre = shifted(shifted(o.centre, layer.offset), origin)
        if o.shape == "tile" and layer.visible and o.visible ~= false and options.objects ~= false then
          object.go = sprite(world, module.atlas, o.entry, object.centre, o.angle, o.size, look)
        end
        built.objects[#built.objects + 1] = object
        if o.name ~= "" and not built.named[o.name] then built.named[o.name] = object end
      end
    end
    built.layers[#built.layers + 1] = layer
    if layer.name ~= "" and not built.layer[layer.name] then built.layer[layer.name] = layer end
  end

  built.logic = factory:from_file(module.logic)
  built.walls = game:create_object("Walls")
  built.logic:get_walls(built.walls)
  built.finder = game:create_object("TileMapPathfinder")
  return built
end

return tiled
