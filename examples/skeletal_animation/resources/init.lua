-- Skeletal animation: walking figures of three sizes, each pacing to and fro with its steps matched to its speed.
--
-- Left and Right: slower and faster (the clock of every animation and the
-- walking speed together). Space: stop and go.
--
-- A skeletal animation is a tree of bones with pictures hung on them,
-- posed at key times and blended in between; resources/walker.anim holds
-- one ("walk") whose pictures are in the atlas resources/walker. It was
-- made from a Spriter project by tools/scml_import.py. A CSpriterSprite
-- component plays it at its game object's position.
local W = 1280
local STRIDE = 55  -- pixels a figure of scale 1 walks each second at pace 1
local pace, paused = 1, false
local figures = {}

-- A figure walking on the ground at height y, between x = 60 and W - 60.
local function walker(x, y, scale, phase)
  local go = world:create_go()
  go:pos({x, y})
  local figure = go:add_component("CSpriterSprite", {
    animation = game:animation("resources/walker.anim", "resources/walker", "walk"),
    scale_x = scale, scale_y = scale,
    current_time = phase})  -- seconds into the animation: out of step with the others
  figures[#figures + 1] = figure

  -- Walk: each update step, move by the speed times the step's length;
  -- at either end turn round by mirroring the figure (a negative scale_x).
  local dir = 1
  go:add_component("CScripted", {update_thread = coroutine.create(function(g)
    while true do
      local p = g:pos()
      local step = paused and 0 or dir * STRIDE * scale * pace * world:dt()
      if p[1] + step > W - 60 then dir = -1 elseif p[1] + step < 60 then dir = 1 end
      figure:scale_x(dir * scale)
      g:pos({p[1] + step, p[2]})
      coroutine.yield()
    end
  end)})
end

-- The ground of a lane: a plain rectangle (CTestDisplay, meant for art
-- still to come, does for a strip of ground).
local function ground(y)
  local go = world:create_go()
  go:pos({W / 2, y - 4})
  go:add_component("CTestDisplay", {w = W, h = 8, color = {0.45, 0.4, 0.35, 1}})
end

-- Every figure's animation clock runs at time_scale times the game's.
local function set_clocks()
  for _, figure in ipairs(figures) do figure:time_scale(paused and 0 or pace) end
end

function game_init()
  ground(40)
  ground(300)
  ground(520)
  for i = 0, 3 do walker(150 + i * 300, 40, 1.6, i * 0.2) end
  for i = 0, 5 do walker(100 + i * 200, 300, 1, i * 0.13) end
  for i = 0, 9 do walker(80 + i * 120, 520, 0.6, i * 0.3) end

  game:set_keybinding("K_LEFTRIGHT", function(v)
    if v > 0 then pace = math.min(pace * 1.25, 4) elseif v < 0 then pace = math.max(pace / 1.25, 0.25) end
    set_clocks()
  end)
  game:set_keybinding("K_SPACE", function(v)
    if v > 0 then
      paused = not paused
      set_clocks()
    end
  end)
end
