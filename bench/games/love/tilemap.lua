-- A tile map: 256 x 256 tiles of 16 x 16 px, every tile the chequered
-- tile picture of bench/games/zinder, scrolled diagonally 7 px across and
-- 4 px a frame, turning back at the map's edges. Drawn the way LÖVE's
-- tile-scrolling tutorial does it: a SpriteBatch of the tiles in view (82 x
-- 47), refilled from the map when the view crosses a tile's edge, drawn
-- shifted by the part of a tile the view is past it.
local SIDE, TILE = 256, 16

return function()
  local data = love.image.newImageData(TILE, TILE)
  data:mapPixel(function(x, y)
    local v = ((math.floor(x / 4) + math.floor(y / 4)) % 2 == 1) and 90 / 255 or 160 / 255
    return v, v, v, 1
  end)
  local image = love.graphics.newImage(data)
  local quads = {love.graphics.newQuad(0, 0, TILE, TILE, image:getDimensions())}
  local map = {}
  for row = 1, SIDE do
    map[row] = {}
    for col = 1, SIDE do map[row][col] = 1 end
  end
  local across, down = math.ceil(1280 / TILE) + 1, math.ceil(720 / TILE) + 1
  local batch = love.graphics.newSpriteBatch(image, across * down, "stream")
  local x, y, dx, dy = 0, 0, 7, 4
  local maxx, maxy = SIDE * TILE - 1280, SIDE * TILE - 720
  local filled_col, filled_row = nil, nil

  local function fill(col0, row0)
    batch:clear()
    for r = 0, down - 1 do
      local line = map[row0 + r + 1]
      if line then
        for c = 0, across - 1 do
          local kind = line[col0 + c + 1]
          if kind then batch:add(quads[kind], c * TILE, r * TILE) end
        end
      end
    end
    batch:flush()
    filled_col, filled_row = col0, row0
  end

  return {
    label = "tilemap n=65536",
    update = function()
      x, y = x + dx, y + dy
      if x < 0 or x > maxx then dx = -dx; x = x + 2 * dx end
      if y < 0 or y > maxy then dy = -dy; y = y + 2 * dy end
      local col, row = math.floor(x / TILE), math.floor(y / TILE)
      if col ~= filled_col or row ~= filled_row then fill(col, row) end
    end,
    draw = function()
      love.graphics.draw(batch, -(x % TILE), -(y % TILE))
    end,
  }
end
