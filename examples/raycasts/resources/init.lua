-- Raycasts: what lies along a line.
--
-- world:raycast(from, to) answers the nearest shape the segment crosses as
-- {game object, point, normal * 64, fraction of the way}, or nil;
-- world:raycast(from, to, 1) answers a list of every shape along it, in no
-- set order. Only shapes count (CSensor fixtures, sensors included), so a
-- picture without one is invisible to rays.
--
-- A laser in the middle aims at the pointer (it sweeps round until the
-- pointer moves) and stops at the first thing it meets, marked with a dot.
-- Space switches to seeing through everything: a dot on every shape on the
-- line. Some blocks drift to and fro.

local SHAPES = "resources/shapes"
local CENTRE = {640, 360}
local every = false

local function picture(x, y, w, h, color, name, layer)
  local go = world:create_go()
  go:pos({x, y})
  local look = go:add_component("CColoredSprite", {entry = game:atlas_entry(SHAPES, name or "square"),
                                                   w = w, h = h, color = color, layer = layer or 3})
  return go, look
end

local function block(x, y, w, h, drift)
  local go = picture(x, y, w, h, {0.3, 0.35, 0.5, 1})
  go:add_component("CSensor", {fixture = {type = "rect", w = w, h = h}})
  if drift then
    go:body_type(1)
    go:vel({0, drift})
    go:add_component("CScripted", {update_thread = coroutine.create(function(g)
      while true do
        local p = g:pos()
        if p[2] > 600 then g:vel({0, -math.abs(drift)}) elseif p[2] < 120 then g:vel({0, math.abs(drift)}) end
        coroutine.yield()
      end
    end)})
  end
end

function game_init()
  world:gravity({0, 0})
  block(640, 30, 1280, 20)
  block(640, 690, 1280, 20)
  for i = 1, 10 do
    local a = i * 2 * math.pi / 10
    block(640 + 330 * math.cos(a), 360 + 230 * math.sin(a), 30 + (i % 3) * 20, 30 + (i % 2) * 40,
          i % 3 == 0 and 80 or nil)
  end

  local hit = world:raycast({100, 700 - 30}, {100, 0})
  local n = hit[3]
  print(string.format("a ray down from (100, 670) stops at (%.0f, %.0f), normal (%.0f, %.0f)",
                      hit[2][1], hit[2][2], n[1] / 64, n[2] / 64))

  local beam, beam_look = picture(0, 0, 1, 2, {0.9, 0.15, 0.1, 1}, "square", 4)
  local dots = {}
  for i = 1, 12 do
    dots[i] = picture(-100, -100, 10, 10, {1, 0.8, 0.1, 1}, "disc", 5)
  end
  picture(CENTRE[1], CENTRE[2], 16, 16, {0.9, 0.15, 0.1, 1}, "disc", 5)

  local aim, moved = 0, false
  game:set_sibinding("SI_MOUSE", function(x, y)
    aim, moved = math.atan2(y - CENTRE[2], x - CENTRE[1]), true
  end)
  game:set_keybinding("K_SPACE", function(v) if v > 0 then every = not every end end)

  stage:add_component("CScripted", {update_thread = coroutine.create(function()
    while true do
      if not moved then aim = aim + 0.4 * world:dt() end
      local far = {CENTRE[1] + 1500 * math.cos(aim), CENTRE[2] + 1500 * math.sin(aim)}
      local hits = every and world:raycast(CENTRE, far, 1) or {world:raycast(CENTRE, far)}
      local stop = (not every and hits[1]) and hits[1][2] or far
      local length = math.sqrt((stop[1] - CENTRE[1]) ^ 2 + (stop[2] - CENTRE[2]) ^ 2)
      beam:pos({(CENTRE[1] + stop[1]) / 2, (CENTRE[2] + stop[2]) / 2})
      beam:angle(aim)
      beam_look:w(length)
      for i, dot in ipairs(dots) do
        local h = hits[i]
        dot:pos(h and h[2] or {-100, -100})
      end
      coroutine.yield()
    end
  end)})
end
