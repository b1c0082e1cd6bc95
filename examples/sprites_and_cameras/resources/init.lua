-- Sprites and cameras: pictures from an atlas, and two views of one world.
--
-- The world is three screens wide and three high, strewn with spinning
-- rocks (CStaticSprite: a picture as it is) and coins tinted and sized
-- one by one (CColoredSprite). A camera is a component: the stage's camera
-- shows the left half of the window and follows the ship; a second camera
-- on a game object of its own shows the whole world in the right half.
-- A viewport is where on the window a camera draws ({x, y, w, h}, pixels
-- from the bottom left); its world2camera matrix is which part of the world
-- it shows there.
-- Arrow keys fly the ship; Z zooms the left view in, X out.

local ATLAS = "resources/sprites"
local WORLD_W, WORLD_H = 3840, 2160
local zoom = 1
local push = {0, 0}

-- Points `cam` at the world rectangle centred on (x, y), w x h.
local function look_at(cam, x, y, w, h)
  local m = cam:world2camera()
  m:orthographic_proj(x - w / 2, x + w / 2, y - h / 2, y + h / 2, -1, 1)
  cam:world2camera(m)
end

local function scatter(i)
  local go = world:create_go()
  go:pos({math.random(0, WORLD_W), math.random(0, WORLD_H)})
  go:body_type(1)  -- kinematic: turns at its own rate (a static body never moves)
  go:angle_rate(i % 2 == 0 and 1 or -1.5)
  if i % 3 == 0 then
    local size = 16 + (i % 5) * 12
    go:add_component("CColoredSprite", {entry = game:atlas_entry(ATLAS, "coin"), w = size, h = size,
                                        color = {1, 0.5 + (i % 4) * 0.15, 0.3, 1}})
  else
    go:add_component("CStaticSprite", {entry = game:atlas_entry(ATLAS, "rock")})
  end
end

function game_init()
  world:gravity({0, 0})
  math.randomseed(7)
  for i = 1, 150 do scatter(i) end

  local ship = world:create_go()
  ship:body_type(2)
  ship:pos({WORLD_W / 2, WORLD_H / 2})
  ship:add_component("CStaticSprite", {entry = game:atlas_entry(ATLAS, "ship"), layer = 5})

  -- Left half: the stage's camera, following the ship.
  camera:viewport({0, 0, 640, 720})
  -- Right half: a second camera showing the whole world at a sixth of its
  -- size, in a viewport of the world's shape.
  local overview = world:create_go():add_component("Camera")
  overview:viewport({640, 180, 640, 360})
  look_at(overview, WORLD_W / 2, WORLD_H / 2, WORLD_W, WORLD_H)

  ship:add_component("CScripted", {update_thread = coroutine.create(function(go)
    while true do
      local v = go:vel()
      go:apply_force({push[1] * 900 - v[1] * 1.5, push[2] * 900 - v[2] * 1.5})
      if v[1] * v[1] + v[2] * v[2] > 100 then go:angle(math.atan2(v[2], v[1])) end
      local p = go:pos()
      go:pos({math.max(0, math.min(WORLD_W, p[1])), math.max(0, math.min(WORLD_H, p[2]))})
      look_at(camera, p[1], p[2], 640 / zoom, 720 / zoom)
      coroutine.yield()
    end
  end)})

  game:set_keybinding("K_LEFTRIGHT", function(v) push[1] = v end)
  game:set_keybinding("K_UPDOWN", function(v) push[2] = v end)
  game:set_keybinding("z", function(v) if v > 0 then zoom = math.min(zoom * 1.25, 4) end end)
  game:set_keybinding("x", function(v) if v > 0 then zoom = math.max(zoom / 1.25, 0.25) end end)
end
