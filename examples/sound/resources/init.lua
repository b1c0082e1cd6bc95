-- Sound: effects and streamed music (Ogg Vorbis files), and their controls.
--
-- game:get_sound(file, volume) loads a short effect once (decoded into
-- memory) and game:play_sound(effect, {pan = ...}) starts it now, with its
-- own volume, pan, pitch and looping. Music is streamed:
-- game:stream_sound(file, position, {looping = true}) decodes while it
-- plays, starting at a stream position, and starts again at its end with
-- no gap. Positions count 16-bit stereo values since the device opened,
-- 88,200 a second; game:current_sample() is the one playing now and a
-- handle's last_sample() is where its sound ends, so a rhythm can be queued
-- ahead, on the beat whatever the frame rate does. A handle changes its
-- sound while it plays (pause, resume, stop, fade, volume, pan, pitch), and
-- game:set_sound_volume(group, volume) turns a whole group up or down.
--
-- Space plays the blip, panned to a random side and pitch. B queues four
-- blips a quarter of a second apart. M pauses the music or goes on with it.
-- Up and Down turn the music group up and down. The bar shows how far the
-- current loop has played; the record turns while music plays and lights
-- up while a blip sounds.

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
    "Space: blip    B: four blips on the beat    M: pause music    Up / Down: music volume"})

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
  game:set_keybinding("K_SPACE", function(v)
    if v > 0 then ring(game:play_sound(blip, {pan = math.random() * 2 - 1, pitch = 0.8 + 0.4 * math.random()})) end
  end)
  game:set_keybinding("b", function(v)
    if v == 0 then return end
    local now = game:current_sample()
    for i = 1, 4 do ring(game:stream_sound(BLIP, now + PER_SECOND * i / 4)) end
  end)

  local start = game:current_sample()
  local music = game:stream_sound(MUSIC, start)
  -- Its end as it stands, before it loops: one pass of the music.
  local loop_length = music:last_sample() - start
  music:looping(true)
  print(string.format("one loop of the music lasts %.2f s", loop_length / PER_SECOND))
  game:set_keybinding("m", function(v)
    if v == 0 then return end
    if music:playing() then music:pause() else music:resume() end
  end)
  local volume = 1
  game:set_keybinding("K_UPDOWN", function(v)
    volume = math.max(0, math.min(2, volume + 0.25 * v))
    game:set_sound_volume("music", volume)
  end)

  local played = 0  -- stream samples of music heard, for the bar
  local last = game:current_sample()
  stage:add_component("CScripted", {update_thread = coroutine.create(function()
    while true do
      local now = game:current_sample()
      if music:playing() then played = played + (now - last) end
      last = now
      local done = (played % loop_length) / loop_length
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
      light:angle_rate(music:playing() and -3 or 0)
      coroutine.yield()
    end
  end)})
end
