-- A LÖVE scene comparable with the demo's start, for the start-up figure:
-- it loads the demo's own files (read from demo/ beside this folder) the
-- way a LÖVE game loads its assets: six pictures (the sprite, font, tile
-- and walker sheets, two loose pictures), DejaVu Sans at 15 px from the
-- TrueType file, the blip effect decoded into memory and the music
-- streamed and started; draws one frame of them with a line of text, and
-- quits once that frame is drawn, as `zinder --frames 1 demo` does.
local root = love.filesystem.getSource() .. "/../../../demo/"

local function file_data(path)
  local f = assert(io.open(root .. path, "rb"))
  local data = love.filesystem.newFileData(f:read("*a"), path)
  f:close()
  return data
end

local pictures, font, blip, music = {}, nil, nil, nil

function love.load()
  for _, path in ipairs({"resources/sprites.png", "resources/font.png", "resources/room_map.png",
                         "resources/walker.png", "art/star.png", "art/spark.png"}) do
    pictures[#pictures + 1] = love.graphics.newImage(file_data(path))
  end
  font = love.graphics.newFont(file_data("resources/DejaVuSans.ttf"), 15)
  blip = love.audio.newSource(file_data("resources/sounds/blip.ogg"), "static")
  music = love.audio.newSource(file_data("resources/sounds/music.ogg"), "stream")
  music:setLooping(true)
  music:play()
end

function love.draw()
  for i, picture in ipairs(pictures) do love.graphics.draw(picture, 100 + i * 150, 300) end
  love.graphics.setFont(font)
  love.graphics.print("Score 0", 20, 20)
  love.event.quit()
end
