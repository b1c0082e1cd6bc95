-- Layers: what is drawn over what.
--
-- A camera draws seven layers, 0 at the back to 6 in front, and every
-- component that draws has a `layer`. Three tinted squares sit on layers 1
-- (blue), 3 (green) and 5 (red); stars twinkle on layer 0 behind
-- everything; the ship circles on layer 4, over the green square and under
-- the red one. Keys 0 to 6 move the ship to that layer while it flies.
--
-- Within one layer the engine promises no order, so whatever must overlap
-- in a set way goes on layers of its own.

local SHAPES, SPRITES = "resources/shapes", "resources/sprites"

-- A square of the white picture, tinted and stretched to w x h.
local function square(x, y, w, h, color, layer)
  local go = world:create_go()
  go:pos({x, y})
  go:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, "square"),
                                      w = w, h = h, color = color, layer = layer})
  return go
end

function game_init()
  square(540, 260, 240, 240, {0.2, 0.4, 0.9, 1}, 1)
  square(640, 360, 240, 240, {0.2, 0.8, 0.3, 1}, 3)
  square(740, 460, 240, 240, {0.9, 0.2, 0.2, 1}, 5)

  -- Background stars on layer 0, spread over the screen.
  local star = game:atlas_entry(SPRITES, "star")
  for i = 1, 80 do
    local go = world:create_go()
    go:pos({(i * 397) % 1280, (i * 211) % 720})
    go:add_component("CStaticSprite", {entry = star, layer = 0})
  end

  -- The ship flies round the squares' middle; its sprite's layer is what
  -- the keys change.
  local ship = world:create_go()
  local sprite = ship:add_component("CStaticSprite", {entry = game:atlas_entry(SPRITES, "ship"), layer = 4})
  ship:add_component("CScripted", {update_thread = coroutine.create(function(go)
    local t = 0
    while true do
      t = t + world:dt()
      local a = t * 0.8
      go:pos({640 + 220 * math.cos(a), 360 + 220 * math.sin(a)})
      go:angle(a + math.pi / 2)  -- the picture points right: face along the circle
      coroutine.yield()
    end
  end)})

  for layer = 0, 6 do
    game:set_keybinding(tostring(layer), function(down)
      if down > 0 then
        sprite:layer(layer)
        print("the ship is on layer " .. layer)
      end
    end)
  end
end
