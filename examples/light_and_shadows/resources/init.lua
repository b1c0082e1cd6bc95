-- Light and shadows: a lamp on the mouse pointer and a sweeping searchlight, both cast shadows from crates.
--
-- Move the mouse to carry the lamp. Up and Down widen and narrow the
-- searchlight's beam. Crates are walls for both lights.
--
-- A LightCaster works out the area a light at a point sees among line
-- segments (a Walls object) and writes it into a Mesh, a fan of coloured
-- triangles fading from min_color at the light to max_color at max_range.
-- A CMesh component draws the mesh; it is worked out again every frame.
local W, H = 1280, 720
local CRATES = {{300, 460}, {364, 460}, {620, 300}, {900, 520}, {960, 200}, {400, 180}, {1100, 400}}
local SIZE = 64

local walls, mouse = nil, {W / 2 + 0.5, H / 2 + 0.5}
local beam = 0.35  -- the searchlight's half-width, radians

-- A light: its caster, and a game object at the world's (0, 0) whose CMesh
-- draws the mesh (a mesh's points are relative to its game object).
local function light(inner, outer, range)
  local caster = game:create_object("LightCaster")
  caster:min_color(inner)
  caster:max_color(outer)
  caster:max_range(range)
  caster:max_angle_step(0.1)  -- smaller triangles: a rounder edge at max_range
  local mesh = game:create_object("Mesh")
  world:create_go():add_component("CMesh", {mesh = mesh, layer = 1})
  return caster, mesh
end

function game_init()
  -- The background: each frame, as the camera starts drawing, its
  -- pre_render coroutine paints the window dark before anything else.
  local compositor = game:create_object("Compositor")
  camera:pre_render(coroutine.create(function()
    while true do
      compositor:clear_with_color({0.04, 0.04, 0.08, 1})
      coroutine.yield()
    end
  end))

  -- Walls: the screen's edges (a light must be closed in) and each crate's
  -- four sides. Camera layers go from 0 (drawn first) to 6: the light
  -- meshes are on layer 1, the crates on 2, the lamp on 3.
  walls = game:create_object("Walls")
  local corners = {{0, 0}, {W, 0}, {W, H}, {0, H}}
  for i = 1, 4 do walls:add_wall(corners[i], corners[i % 4 + 1]) end
  for _, c in ipairs(CRATES) do
    local x0, y0, x1, y1 = c[1] - SIZE / 2, c[2] - SIZE / 2, c[1] + SIZE / 2, c[2] + SIZE / 2
    walls:add_wall({x0, y0}, {x1, y0})
    walls:add_wall({x1, y0}, {x1, y1})
    walls:add_wall({x1, y1}, {x0, y1})
    walls:add_wall({x0, y1}, {x0, y0})
    local crate = world:create_go()
    crate:pos(c)
    crate:add_component("CStaticSprite", {entry = game:atlas_entry("resources/pictures", "crate"), layer = 2})
  end

  local lamp_light, lamp_mesh = light({1, 0.85, 0.5, 0.8}, {1, 0.6, 0.2, 0}, 420)
  local lamp = world:create_go()
  lamp:add_component("CStaticSprite", {entry = game:atlas_entry("resources/pictures", "lamp"), layer = 3})

  local search, search_mesh = light({0.5, 0.7, 1, 0.6}, {0.3, 0.5, 1, 0}, 1500)
  local SEARCH_AT = {W - 40.5, 40.5}

  -- Every update step: move the lamp to the pointer and cast both lights
  -- again (clear the mesh, then compute into it), the searchlight turned
  -- a little further. A scripted component on the stage, the world's own
  -- game object, runs this loop once a step.
  stage:add_component("CScripted", {update_thread = coroutine.create(function()
    local t = 0
    while true do
      t = t + world:dt()
      lamp:pos(mouse)
      lamp_mesh:clear()
      lamp_light:compute_light_mesh(lamp_mesh, walls, mouse)
      search:angle(math.pi * 0.75 + 0.6 * math.sin(t * 0.7))  -- sweeps to and fro
      search:halfwidth(beam)
      search_mesh:clear()
      search:compute_light_mesh(search_mesh, walls, SEARCH_AT)
      coroutine.yield()
    end
  end)})

  -- Half a pixel off the grid: a light exactly on a wall's line sees along it.
  game:set_sibinding("SI_MOUSE", function(x, y) mouse = {x + 0.5, y + 0.5} end)
  game:set_keybinding("K_UPDOWN", function(v)
    if v > 0 then beam = math.min(beam + 0.05, 1.5) elseif v < 0 then beam = math.max(beam - 0.05, 0.05) end
  end)
end
