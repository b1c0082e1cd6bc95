-- Meshes: a spinning colour wheel, a wobbling textured coin, a curve redrawn every frame and a crosshair on the pointer.
--
-- Move the mouse: the crosshair follows it.
--
-- A Mesh is a list of points, each with a colour (and, for a textured
-- mesh, a texture coordinate), drawn as one kind of primitive. A CMesh
-- component draws it at its game object's position every frame, turned
-- and scaled by its optional `tform` matrix.
local LINES, TRIANGLES, LINE_STRIP, LINE_LOOP = 0, 1, 2, 3

-- A new game object at `pos` drawing `mesh`; returns the CMesh.
local function show(mesh, pos)
  local go = world:create_go()
  go:pos(pos)
  return go:add_component("CMesh", {mesh = mesh})
end

-- A bright colour from around the colour wheel, h from 0 to 1.
local function hue(h)
  local function part(v) return math.max(0, math.min(1, v)) end
  return {part(math.abs(h * 6 - 3) - 1), part(2 - math.abs(h * 6 - 2)), part(2 - math.abs(h * 6 - 4)), 1}
end

-- The coin: a 6 x 6 grid of squares, two triangles each, their corners
-- pushed about by waves that move with the time t. Calls fn(point,
-- tcoord) for each corner; texture coordinates go from (0, 0) at the
-- picture's bottom left to (1, 1) at its top right.
local function coin_corners(t, fn)
  local function corner(i, j)
    fn({(i / 6 - 0.5) * 200 + 8 * math.sin(t * 3 + j), (j / 6 - 0.5) * 200 + 8 * math.sin(t * 2 + i)},
       {i / 6, j / 6})
  end
  for i = 0, 5 do
    for j = 0, 5 do
      corner(i, j) corner(i + 1, j) corner(i + 1, j + 1)
      corner(i, j) corner(i + 1, j + 1) corner(i, j + 1)
    end
  end
end

function game_init()
  -- The wheel: one triangle per slice, white at the centre.
  local wheel = game:create_object("Mesh")
  wheel:type(TRIANGLES)
  for i = 0, 11 do
    local a, b = i / 12 * 2 * math.pi, (i + 1) / 12 * 2 * math.pi
    wheel:add_point({0, 0}, {1, 1, 1, 1})
    wheel:add_point({160 * math.cos(a), 160 * math.sin(a)}, hue(i / 12))
    wheel:add_point({160 * math.cos(b), 160 * math.sin(b)}, hue((i + 1) / 12))
  end
  local spin = game:create_object("Matrix44")
  show(wheel, {240, 380}):tform(spin)

  -- A textured mesh: its `entry` is the picture, and each point is added
  -- with its texture coordinate. clear() keeps the texture coordinates, so
  -- later frames add only the moved points, in the same order.
  local coin = game:create_object("Mesh")
  coin:entry(game:atlas_entry("resources/sprites", "coin"))
  coin_corners(0, function(p, tc) coin:add_point_and_tcoord(p, {1, 1, 1, 1}, tc) end)
  show(coin, {640, 380})

  local curve = game:create_object("Mesh")
  curve:type(LINE_STRIP)
  show(curve, {1040, 380})

  -- The crosshair: two crossing lines (LINES takes the points in pairs)
  -- and a ring (a LINE_LOOP closes itself). Both go on one game object: it
  -- carries any number of components, and each CMesh draws at its place.
  local cross, ring = game:create_object("Mesh"), game:create_object("Mesh")
  cross:type(LINES)
  ring:type(LINE_LOOP)
  for _, p in ipairs({{-30, 0}, {30, 0}, {0, -30}, {0, 30}}) do cross:add_point(p, {0.8, 0.1, 0.1, 1}) end
  for i = 0, 23 do
    ring:add_point({20 * math.cos(i * math.pi / 12), 20 * math.sin(i * math.pi / 12)}, {0.1, 0.1, 0.1, 1})
  end
  local pointer = world:create_go()
  pointer:pos({640, 110})
  pointer:add_component("CMesh", {mesh = cross})
  pointer:add_component("CMesh", {mesh = ring})

  -- Every update step: turn the wheel, move the coin's points and draw
  -- the curve afresh. (stage is the world's own game object; a scripted
  -- component's coroutine runs one loop a step, yielding till the next.)
  stage:add_component("CScripted", {update_thread = coroutine.create(function()
    local t = 0
    while true do
      t = t + world:dt()
      spin:rotation(t)
      coin:clear()
      coin_corners(t, function(p) coin:add_point(p, {1, 1, 1, 1}) end)
      curve:clear()
      for i = 0, 200 do
        local a = i / 200 * 2 * math.pi
        curve:add_point({150 * math.sin(3 * a + t), 150 * math.sin(2 * a)}, hue(i / 200))
      end
      coroutine.yield()
    end
  end)})

  game:set_sibinding("SI_MOUSE", function(x, y) pointer:pos({x, y}) end)
end
