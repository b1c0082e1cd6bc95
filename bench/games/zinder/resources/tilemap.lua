-- A tile map: 256 x 256 tiles of 16 x 16 px (4,096 px square), every tile
-- the chequered tile picture, drawn by a CDrawTilemap while the view
-- scrolls across it diagonally, 7 px right and 4 px up a frame, turning
-- back at the map's edges. The map file is written by this workload into
-- the system's temporary folder (10-byte header, one 66-byte tile spec,
-- then the tiles, big-endian), so nothing large is kept in the repository.
local SIDE, TILE = 256, 16

local function u16(v) return string.char(math.floor(v / 256), v % 256) end

local function write_map(path)
  local f = assert(io.open(path, "wb"))
  local name = function(s) return s .. string.rep("\0", 32 - #s) end
  f:write(u16(SIDE), u16(SIDE), u16(TILE), u16(TILE), u16(1))
  f:write(name("resources/tile"), name("tile"), u16(2))  -- flags: drawn
  local row = string.rep(u16(0), SIDE)
  for _ = 1, SIDE do f:write(row) end
  f:close()
end

return function(n, draw, measure, settle, frames)
  local w = game:create_world()
  w:gravity({0, 0})
  if not draw then w:render_disabled(1) end
  local path = os.tmpname()
  write_map(path)
  local map = game:create_object("TileMapFactory"):from_file(path)
  os.remove(path)
  w:create_go():add_component("CDrawTilemap", {map = map})
  local view = w:stage():find_component("Camera"):world2camera()
  local x, y, dx, dy = 0, 0, 7, 4
  local maxx, maxy = SIDE * TILE - 1280, SIDE * TILE - 720
  measure.frames("tilemap n=65536", settle, frames, function()
    x, y = x + dx, y + dy
    if x < 0 or x > maxx then dx = -dx; x = x + 2 * dx end
    if y < 0 or y > maxy then dy = -dy; y = y + 2 * dy end
    view:orthographic_proj(x, x + 1280, y, y + 720, -1, 1)
  end)
end
