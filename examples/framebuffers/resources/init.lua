-- Framebuffers: a magnifying lens; a second camera draws the scene into a texture, which is shown enlarged at the pointer.
--
-- Move the mouse to move the lens. Up and Down zoom in and out.
--
-- A framebuffer is a target to draw into instead of the window; its
-- colour buffer is a texture, which can then be drawn like a picture.
-- Every world has one camera (the global `camera`); this game adds a
-- second, the lens's, that draws the same world into the framebuffer.
local W, H = 1280, 720
local LENS_W, LENS_H = 320, 180
local mouse = {585, 300}  -- over a rock, till the mouse moves
local zoom = 2

function game_init()
  -- Something to look at: spinning coins, rocks and stars in rows. A
  -- kinematic body (type 1) moves and turns only as it is told.
  local names = {"coin", "rock", "star"}
  for row = 0, 5 do
    for col = 0, 11 do
      local go = world:create_go()
      go:body_type(1)
      go:pos({60 + col * 105 + (row % 2) * 50, 70 + row * 115})
      go:angle_rate((col % 2 == 0 and 1 or -1) * (0.5 + row * 0.2))
      go:add_component("CStaticSprite", {entry = game:atlas_entry("resources/sprites", names[(row + col) % 3 + 1])})
    end
  end

  -- The texture and the framebuffer that draws into it. 9729 is
  -- GL_LINEAR: the texture is smoothed when it is drawn larger or smaller.
  local compositor = game:create_object("Compositor")
  local picture = compositor:texture_create(LENS_W, LENS_H, 9729)
  local target = compositor:frame_buffer_create(picture)

  -- The lens's camera: a component like any other, here on a game object
  -- of its own. Its viewport is the whole texture; its pre_render and
  -- post_render coroutines run as it starts and ends drawing each frame,
  -- so it binds the framebuffer (and clears it), and afterwards binds the
  -- window back. Cameras draw newest first, so this one draws before the
  -- world's own camera.
  local lens = world:create_go():add_component("Camera")
  lens:viewport({0, 0, LENS_W, LENS_H})
  lens:pre_render(coroutine.create(function()
    while true do
      compositor:frame_buffer_bind(target)
      compositor:clear_with_color({0.1, 0.12, 0.25, 1})
      coroutine.yield()
    end
  end))
  lens:post_render(coroutine.create(function()
    while true do
      compositor:frame_buffer_bind(nil)
      coroutine.yield()
    end
  end))

  -- What the lens sees: each update step, a projection of the area
  -- around the pointer, zoom times smaller than the texture. (The
  -- coroutine runs on the stage, the world's own game object.)
  local view = lens:world2camera()
  stage:add_component("CScripted", {update_thread = coroutine.create(function()
    while true do
      local hw, hh = LENS_W / 2 / zoom, LENS_H / 2 / zoom
      view:orthographic_proj(mouse[1] - hw, mouse[1] + hw, mouse[2] - hh, mouse[2] + hh, -1, 1)
      lens:world2camera(view)
      coroutine.yield()
    end
  end)})

  -- The world's camera shows the texture at the pointer after it has drawn
  -- the scene, in window pixels (the rectangle is left, bottom, right, top).
  camera:post_render(coroutine.create(function()
    while true do
      local x, y = mouse[1], mouse[2]
      compositor:textured_quad({x - LENS_W / 2, y - LENS_H / 2, x + LENS_W / 2, y + LENS_H / 2},
                               {1, 1, 1, 1}, picture)
      coroutine.yield()
    end
  end))

  game:set_sibinding("SI_MOUSE", function(x, y) mouse = {x, y} end)
  game:set_keybinding("K_UPDOWN", function(v)
    if v > 0 then zoom = math.min(zoom + 0.5, 8) elseif v < 0 then zoom = math.max(zoom - 0.5, 1) end
  end)
end
