-- Sound: effects and streamed music (Ogg Vorbis files).
--
-- game:get_sound(file, volume) loads a short effect once (decoded into
-- memory) and game:play_sound(effect, 0) starts it now. Music is streamed:
-- game:stream_sound(file, position) decodes while it plays, starting at a
-- stream position. Positions count 16-bit stereo values since the device
-- opened, 88,200 a second; game:current_sample() is the one playing now
-- and a handle's last_sample() is where its sound ends. So the next loop of
-- the music is queued to start exactly where this one ends, and a rhythm
-- can be queued ahead, on the beat whatever the frame rate does.
--
-- Space plays the blip. B queues four blips a quarter of a second apart.
-- M stops the music after its current loop, or starts it again. The bar
-- shows how far the current loop has played; the record turns while music
-- plays and lights up while a blip sounds.

local PER_SECOND = 88200
local MUSIC, BLIP = "resources/sounds/music.ogg", "resources/sounds/blip.ogg"

function game_init()
  local font = game:create_object("Font")
  local chars = {}
  for c = 33, 126 do chars[#chars + 1] = string.char(c) end
  font:load(game:atlas("resources/font"), "g", table.concat(chars))
  local help = world:create_go()
  help:pos({100, 620})
  help:add_component("CDrawText", {font = font, color = {0.1, 0.1, 0.2, 1}, message =
    "Space: blip    B: four blips on the beat    M: music off / on"})

  local blip = game:get_sound(BLIP, 0.7)
  local square = game:atlas_entry("resources/shapes", "square")
  -- A record that turns while the music plays and lights up with a blip.
  local light = world:create_go()
  light:pos({640, 400})
  light:body_type(1)
  local lamp = light:add_component("CColoredSprite", {entry = game:atlas_entry("resources/shapes", "disc"),
                                                      w = 120, h = 120, color = {0.8, 0.8, 0.8, 1}})
  local bar = world:create_go()
  local fill = bar:add_component("CColoredSprite", {entry = square, w = 0, h = 16, color = {0.2, 0.5, 0.9, 1}})

  -- The lamp lights while any of these blips is sounding.
  local blips = {}
  local function ring(handle) blips[#blips + 1] = handle end
  game:set_keybinding("K_SPACE", function(v) if v > 0 then ring(game:play_sound(blip, 0)) end end)
  game:set_keybinding("b", function(v)
    if v == 0 then return end
    local now = game:current_sample()
    for i = 1, 4 do ring(game:stream_sound(BLIP, now + PER_SECOND * i / 4)) end
  end)

  local start = game:current_sample()
  local music = game:stream_sound(MUSIC, start)
  local loop_length = music:last_sample() - start
  print(string.format("one loop of the music lasts %.2f s", loop_length / PER_SECOND))
  local playing = true
  game:set_keybinding("m", function(v) if v > 0 then playing = not playing end end)

  stage:add_component("CScripted", {update_thread = coroutine.create(function()
    while true do
      local now = game:current_sample()
      if music and now > music:last_sample() then music = nil end
      if playing and not music then
        start = now
        music = game:stream_sound(MUSIC, start)
      elseif playing and now > music:last_sample() - PER_SECOND / 2 then
        -- Half a second before this loop ends, queue the next one after it.
        music = game:stream_sound(MUSIC, music:last_sample())
      end
      local done = music and ((now - start) % loop_length) / loop_length or 0
      fill:w(800 * done)
      bar:pos({240 + 400 * done, 200})

      -- A blip sounds for its last 0.12 s; finished ones are dropped.
      local sounding = false
      for i = #blips, 1, -1 do
        local last = blips[i]:last_sample()
        if now >= last then table.remove(blips, i)
        elseif now >= last - 0.12 * PER_SECOND then sounding = true end
      end
      lamp:color(sounding and {1, 0.8, 0.2, 1} or {0.8, 0.8, 0.8, 1})
      light:angle_rate(music and -3 or 0)
      coroutine.yield()
    end
  end)})
end
