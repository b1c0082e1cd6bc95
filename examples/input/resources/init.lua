-- Input: keys and the pointer.
--
-- Scripts never poll the keyboard: game:set_keybinding(key, f) calls f with
-- the key's value whenever it changes (1 pressed, 0 released; held keys
-- repeat their 1), and game:set_sibinding("SI_MOUSE", f) calls f with the
-- pointer's x, y (window pixels from the bottom left, which the default
-- camera makes world pixels) and its motion dx, dy. Bindings run at the start
-- of a frame, before the worlds update, so the usual pattern is to store
-- what they say and act on it in an update coroutine. The keys that reach
-- scripts: letters and digits (bound by their character), "K_SPACE",
-- "K_ENTER", "K_TAB", "K_BACKSPACE", "K_ALT", the arrows and the mouse
-- buttons "K_MOUSE1" (left), "K_MOUSE2" (right) and "K_MOUSE3" (middle).
--
-- Arrow keys fly the ship (each axis is one key number: +1 right or up,
-- -1 left or down), space brakes, C cycles its colour. A small square
-- follows the pointer; the left button drops a coin there, the right button
-- takes the newest coin away. Every binding call is printed.

local SPRITES, SHAPES = "resources/sprites", "resources/shapes"
local COLOURS = {{1, 1, 1, 1}, {1, 0.5, 0.5, 1}, {0.5, 1, 0.5, 1}, {0.6, 0.7, 1, 1}}
local axis = {0, 0}
local braking = false
local pointer = {640, 360}
local coins = {}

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
      local drag = braking and 6 or 1
      go:apply_force({axis[1] * 800 - v[1] * drag, axis[2] * 800 - v[2] * drag})
      if v[1] * v[1] + v[2] * v[2] > 100 then go:angle(math.atan2(v[2], v[1])) end
      local p = go:pos()
      go:pos({p[1] % 1280, p[2] % 720})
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
