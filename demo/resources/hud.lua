-- The demo's heads-up pieces:
--   * a score line in the upper left, drawn with a font cut from the atlas
--     resources/font (DejaVu Sans Bold at 18 pixels, made by
--     tools/make-demo-font.sh: entry g<k> is character k of the run "!" to
--     "~"), and a help text along the bottom in a font loaded straight from
--     the font file resources/DejaVuSans.ttf with game:font;
--   * a skeletal figure walking to and fro along the top right, from
--     resources/walker.anim (converted from demo/art/walker/walker.scml by
--     tools/scml_import.py, which also packed resources/walker);
--   * a minimap of the whole screen: a second camera draws the world into
--     a framebuffer, and the main camera's post-render step shows its
--     texture in the upper right corner.
local hud = {}

local W, H = 1280, 720
local TEXT_LAYER = 6   -- tinted sprites of layer 6 hold only text
local WALKER_LAYER = 0 -- plain sprites of layer 0 hold only the walker
local MINIMAP = {1040, 470, 1264, 596}

local function font_chars()
  local chars = {}
  for c = 33, 126 do chars[#chars + 1] = string.char(c) end
  return table.concat(chars)
end

local function text_at(font, x, y, color, message)
  local go = world:create_go()
  go:body_type(0)
  go:pos({x, y})
  return go:add_component("CDrawText", {font = font, color = color, message = message,
                                        layer = TEXT_LAYER}), go
end

local function add_walker()
  local walk = game:animation("resources/walker.anim", "resources/walker", "walk")
  local go = world:create_go()
  go:body_type(0)
  go:pos({900, 612})
  local figure = go:add_component("CSpriterSprite", {animation = walk, layer = WALKER_LAYER})
  local dir = 1
  go:add_component("CScripted", {update_thread = coroutine.create(function(g)
    while true do
      local p = g:pos()
      local x = p[1] + dir * 55 * world:dt()
      if x > 1230 then dir = -1 elseif x < 780 then dir = 1 end
      figure:scale_x(dir)
      g:pos({x, p[2]})
      coroutine.yield()
    end
  end)})
end

local function add_minimap()
  local comp = game:create_object("Compositor")
  local picture = comp:texture_create(256, 144, 9729)
  local target = comp:frame_buffer_create(picture)
  -- The minimap's camera is newer than the main one, so it draws first:
  -- the whole screen into the framebuffer, then back to the window.
  local eye = world:create_go():add_component("Camera")
  eye:viewport({0, 0, 256, 144})
  eye:pre_render(coroutine.create(function()
    while true do
      comp:frame_buffer_bind(target)
      comp:clear_with_color({0.06, 0.08, 0.16, 1})
      coroutine.yield()
    end
  end))
  eye:post_render(coroutine.create(function()
    while true do
      comp:frame_buffer_bind(nil)
      coroutine.yield()
    end
  end))
  -- Shown after everything the main camera draws, in its projection.
  camera:post_render(coroutine.create(function()
    while true do
      comp:textured_quad(MINIMAP, {1, 1, 1, 0.92}, picture)
      coroutine.yield()
    end
  end))
end

-- score(): the greetings so far and the game time in seconds.
function hud.add(score)
  local font = game:create_object("Font")
  font:load(game:atlas("resources/font"), "g", font_chars())

  local line, holder = text_at(font, 70, H - 30, {0.1, 0.2, 0.55, 1}, "")
  holder:add_component("CScripted", {update_thread = coroutine.create(function()
    while true do
      local greetings, seconds = score()
      -- An intensity escape reads every digit after it, so the dimmed
      -- labels carry the escapes and the numbers follow a space.
      line:message(string.format("#~1.8Greetings#~1 %d    #~1.8Time#~1 %.0f s", greetings, seconds))
      coroutine.yield()
    end
  end)})

  -- Along the bottom, in the gap between the physics corner and the room
  -- of tiles.
  local sans = game:font("resources/DejaVuSans.ttf", 15)
  local help = sans:wrap_string("Arrows push the ship, space recentres it, the left button moves it"
                                .. " to the pointer; fly near coins and rocks to be greeted."
                                .. " Lower left: A and D walk, W jumps.", 270)
  local lines = select(2, help:gsub("\n", "")) + 1
  text_at(sans, 436, 6 + (lines - 1) * sans:line_height(), {0.25, 0.22, 0.3, 1}, help)

  add_walker()
  add_minimap()
end

return hud
