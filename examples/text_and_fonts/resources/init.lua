-- Text and fonts.
--
-- The one-line way: game:font(file, pixel_size) loads a TrueType or
-- OpenType file (here resources/DejaVuSans.ttf, cut down to the Latin
-- letters; its licence is beside it) and draws any character the file has,
-- from UTF-8 text, with the file's kerning.
--
-- The other way, a Font cut from a sprite atlas: font:load(atlas, prefix, chars) takes
-- the entry <prefix>k for the k-th character of chars. This atlas is DejaVu
-- Sans Bold at 18 pixels, made with tools/font_glyphs and the packer (see
-- tools/make-demo-font.sh); its entries g1 to g94 are "!" to "~". A
-- CDrawText draws a message with a font at its game object's position
-- (the first line's bottom left; further lines go down). Fonts measure
-- (string_width, line_height), wrap (wrap_string) and scale; "#~0.5" in a
-- message scales the colour of what follows by a half (darker), "#~1"
-- brings it back.
--
-- Type to add to the line at the bottom; backspace deletes, enter clears.

local W = 1280

local function chars()
  local t = {}
  for c = 33, 126 do t[#t + 1] = string.char(c) end
  return table.concat(t)
end

local function text(font, x, y, message, color)
  local go = world:create_go()
  go:pos({x, y})
  return go:add_component("CDrawText", {font = font, message = message, color = color or {0.1, 0.1, 0.2, 1}})
end

function game_init()
  local atlas = game:atlas("resources/font")
  local font = game:create_object("Font")
  font:load(atlas, "g", chars())
  local big = game:create_object("Font")
  big:load(atlas, "g", chars())
  big:scale(3)

  local title = "Text and fonts"
  text(big, (W - big:string_width(title)) / 2, 600, title, {0.15, 0.3, 0.6, 1})

  local sans = game:font("resources/DejaVuSans.ttf", 22)
  local accents = "From a font file: Grüße aus Köln, crème brûlée, Łódź, naïve café. AVATAR"
  text(sans, (W - sans:string_width(accents)) / 2, 550, accents, {0.2, 0.2, 0.3, 1})
  print('"Hello, world" is ' .. font:string_width("Hello, world") .. " pixels wide, lines are "
        .. font:line_height() .. " apart")

  local story = "A font here is nothing but pictures in an atlas, one per character, so any "
                .. "picture can be a letter. Text wraps at a width you choose, measured with the "
                .. "font's own advances; this paragraph wraps at 520 pixels."
  text(font, 100, 480, font:wrap_string(story, 520))
  text(font, 700, 480, "#~1Full colour, #~0.6darker, #~0.3darker still, #~1full again.", {0.8, 0.2, 0.1, 1})
  text(font, 700, 440, "Colours come from the component:", {0.2, 0.5, 0.2, 1})
  for i, c in ipairs({{0.9, 0.2, 0.2, 1}, {0.9, 0.6, 0.1, 1}, {0.2, 0.6, 0.9, 1}}) do
    text(font, 700 + (i - 1) * 120, 410, "colour " .. i, c)
  end

  local clock = text(font, 700, 300, "")
  local t = 0
  stage:add_component("CScripted", {update_thread = coroutine.create(function()
    while true do
      t = t + world:dt()
      clock:message(string.format("Running for %.1f s", t))
      coroutine.yield()
    end
  end)})

  local typed = ""
  local line = text(font, 100, 120, "Type something: _")
  local function show() line:message("Type something: " .. typed .. "_") end
  for c = string.byte("a"), string.byte("z") do
    game:set_keybinding(string.char(c), function(v)
      if v > 0 then typed = typed .. string.char(c) show() end
    end)
  end
  game:set_keybinding("K_SPACE", function(v) if v > 0 then typed = typed .. " " show() end end)
  game:set_keybinding("K_BACKSPACE", function(v) if v > 0 then typed = typed:sub(1, -2) show() end end)
  game:set_keybinding("K_ENTER", function(v) if v > 0 then typed = "" show() end end)
end
