-- Input: keys, the pointer, the wheel, a gamepad and typed text.
--
-- game:set_keybinding(key, f) calls f with the key's value whenever it
-- changes (1 pressed, 0 released; held keys repeat their 1), and
-- game:set_sibinding("SI_MOUSE", f) calls f with the pointer's x, y (window
-- pixels from the bottom left, which the default camera makes world pixels)
-- and its motion dx, dy. Bindings run at the start of a frame, before the
-- worlds update, so the usual pattern is to store what they say and act on
-- it in an update coroutine. Beside them, game:key_down(key),
-- game:key_value(key) and game:pointer() answer "what is held now". Keys
-- are named by their character ("c", "-") or by name ("K_ESCAPE",
-- "K_SHIFT", "K_F1", "K_MOUSE1", "K_MWHEELUP", "K_PAD_A"...): see
-- game:help("keys"). The window's title and resizability come from
-- resources/conf.lua.
--
-- Arrow keys or a gamepad's left stick fly the ship (each axis is one key
-- number: +1 right or up, -1 left or down); Shift, held, or the pad's right
-- trigger, doubles the thrust; space or the pad's A brakes; C cycles its
-- colour; the wheel grows and shrinks it; Escape pauses. A small square
-- follows the pointer; the left button drops a coin there, the right button
-- takes the newest coin away. Return starts typing a name for the ship
-- (typed text comes through game:set_textbinding), Return again ends it.
-- Every binding call is printed.

local SPRITES, SHAPES = "resources/sprites", "resources/shapes"
local COLOURS = {{1, 1, 1, 1}, {1, 0.5, 0.5, 1}, {0.5, 1, 0.5, 1}, {0.6, 0.7, 1, 1}}
local axis = {0, 0}
local braking = false
local pointer = {640, 360}
local coins = {}
local paused = false
local size = 48
local name, typing = "", false

local function drop_coin(p)
  local coin = world:create_go()
  coin:pos(p)
  coin:add_component("CStaticSprite", {entry = game:atlas_entry(SPRITES, "coin"), layer = 3})
  coins[#coins + 1] = coin
end

function game_init()
  world:gravity({0, 0})
  for i = 1, 5 do drop_coin({340 + i * 100, 200 + 30 * math.sin(i)}) end
  local ship = world:create_go()
  ship:body_type(2)
  ship:pos({640, 360})
  local look = ship:add_component("CColoredSprite", {entry = game:atlas_entry(SPRITES, "ship"),
                                                     w = 48, h = 48, layer = 5})
  ship:add_component("CScripted", {update_thread = coroutine.create(function(go)
    while true do
      local v = go:vel()
      local drag = (braking or game:key_down("K_PAD_A")) and 6 or 1
      -- Polled, not bound: Shift or the right trigger, for as long as held.
      local thrust = 800 * (1 + math.max(game:key_down("K_SHIFT") and 1 or 0,
                                         game:key_value("K_PAD_RIGHTTRIGGER")))
      if paused then thrust, drag = 0, 20 end
      go:apply_force({axis[1] * thrust - v[1] * drag, axis[2] * thrust - v[2] * drag})
      if v[1] * v[1] + v[2] * v[2] > 100 then go:angle(math.atan2(v[2], v[1])) end
      local p, window = go:pos(), game:window()
      go:pos({p[1] % window.width, p[2] % window.height})
      coroutine.yield()
    end
  end)})

  local cursor = world:create_go()
  cursor:pos(pointer)
  cursor:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, "square"), w = 8, h = 8,
                                          color = {0.1, 0.1, 0.1, 1}, layer = 6})

  game:set_keybinding("K_LEFTRIGHT", function(v) print("K_LEFTRIGHT", v) axis[1] = v end)
  game:set_keybinding("K_UPDOWN", function(v) print("K_UPDOWN", v) axis[2] = v end)
  game:set_keybinding("K_SPACE", function(v) print("K_SPACE", v) braking = v > 0 end)
  -- A gamepad's left stick (any pad, plugged in whenever) steers as the arrows do.
  game:set_keybinding("K_PAD_LEFTX", function(v) axis[1] = v end)
  game:set_keybinding("K_PAD_LEFTY", function(v) axis[2] = v end)
  game:set_keybinding("K_ESCAPE", function(v)
    if v > 0 then
      paused = not paused
      print("paused", paused)
    end
  end)
  -- The wheel's value is how far it turned.
  local function resize(by)
    size = math.max(16, math.min(160, size + by))
    look:w(size)
    look:h(size)
  end
  game:set_keybinding("K_MWHEELUP", function(v) print("K_MWHEELUP", v) resize(8 * v) end)
  game:set_keybinding("K_MWHEELDOWN", function(v) print("K_MWHEELDOWN", v) resize(-8 * v) end)
  game:set_textbinding(function(text)
    name = name .. text
    print("name", name)
  end)
  game:set_keybinding("K_ENTER", function(v)
    if v == 0 then return end
    typing = not typing
    if typing then
      name = ""
      game:start_text_input()
    else
      game:stop_text_input()
      print("the ship is called", name)
    end
  end)
  game:set_resizebinding(function(w, h) print("window", w, h) end)
  local colour = 1
  game:set_keybinding("c", function(v)
    print("c", v)
    if v > 0 then
      colour = colour % #COLOURS + 1
      look:color(COLOURS[colour])
    end
  end)
  game:set_sibinding("SI_MOUSE", function(x, y, dx, dy)
    pointer = {x, y}
    cursor:pos(pointer)
  end)
  game:set_keybinding("K_MOUSE1", function(v)
    print("K_MOUSE1", v, pointer[1], pointer[2])
    if v > 0 then drop_coin(pointer) end
  end)
  game:set_keybinding("K_MOUSE2", function(v)
    print("K_MOUSE2", v)
    if v > 0 and #coins > 0 then table.remove(coins):delete_me(1) end
  end)
end
