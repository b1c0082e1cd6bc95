-- The demo game: a small scene of moving game objects driven by coroutines,
-- keys and messages, drawn with sprites from the packed atlas
-- resources/sprites (made from demo/art/ by tools/pack-demo-art.sh).
--
-- Eight rocks and coins circle the centre of the screen, spinning, each
-- moved by its own scripted component; the player's ship is a dynamic body
-- pushed with the arrow keys (it turns to face where it goes), sent back to
-- the centre with space, or to the mouse with the left button. A marker that
-- the ship comes close to sends it a greeting and flashes for a moment (a
-- tinted spark that a timer takes away again). Stars sit on a layer below.
-- The four beacons in the corners have no art yet: they are drawn as test
-- rectangles. A status line is printed every two seconds of game time.
-- A greeting plays a blip; a music loop streams throughout (both sounds are
-- made by tools/make_sounds.sh). The ship trails an exhaust plume that
-- grows with its speed, and a fire burns in the lower right, its sparks
-- cooling from white-hot to dull red like a black body. In the lower left
-- corner, a world with gravity: falling boxes and balls, a pendulum and a
-- platformer walked with A and D and jumped with W; contacts flash.
-- Beside the fire, a room of tiles lit by a lamp that follows the ship
-- (tiles_room.lua), where creatures walk to where the left button clicks
-- and one hunts the ship (creatures.lua).
local W, H = 1280, 720
local CENTRE = {W / 2, H / 2}
local GREETING = 1
local FLASH_OFF = 2
local ATLAS = "resources/sprites"

-- Camera layers: stars underneath, then the fire and the plume, markers,
-- the ship, flashes on top.
local STARS, SMOKE, MARKERS, SHIP, FLASHES = 1, 2, 3, 4, 5

local push = {0, 0}
local mouse = {W / 2, H / 2}
local greetings = 0
local blip
local game_time = 0
local player

local function distance(a, b)
  local dx, dy = a[1] - b[1], a[2] - b[2]
  return math.sqrt(dx * dx + dy * dy)
end

local function picture(name)
  return game:atlas_entry(ATLAS, name)
end

-- A marker: a kinematic body that circles the centre and spins; when the
-- player is near it sends the player a greeting, at most once a second, and
-- flashes until its timer's message takes the flash away.
local function add_marker(i)
  local marker = world:create_go()
  marker:body_type(1)
  local phase = i * math.pi / 4
  local radius = 160 + 20 * i
  marker:pos({CENTRE[1] + radius * math.cos(phase), CENTRE[2] + radius * math.sin(phase)})
  marker:angle_rate((i % 2 == 0 and 1 or -1) * (0.5 + 0.2 * i))
  marker:add_component("CStaticSprite", {entry = picture(i % 2 == 0 and "coin" or "rock"), layer = MARKERS})
  local flash
  marker:add_component("CScripted", {
    update_thread = coroutine.create(function(go)
      local speed = 0.4 + 0.1 * i
      local since_greeting = 1
      while true do
        local dt = world:dt()
        phase = phase + speed * dt
        -- Velocity towards the next point of the circle.
        local target = {CENTRE[1] + radius * math.cos(phase), CENTRE[2] + radius * math.sin(phase)}
        local pos = go:pos()
        if dt > 0 then go:vel({(target[1] - pos[1]) / dt, (target[2] - pos[2]) / dt}) end
        since_greeting = since_greeting + dt
        if since_greeting >= 1 and distance(pos, player:pos()) < 80 then
          player:send_message(go:create_message(GREETING, "marker " .. i))
          since_greeting = 0
          if not flash then
            flash = go:add_component("CColoredSprite", {entry = picture("spark"), w = 56, h = 56,
                                                         color = {1, 0.55, 0.1, 0.8}, layer = FLASHES})
            go:add_component("CTimer", {time_remaining = 0.4, kind = FLASH_OFF})
          end
        end
        coroutine.yield()
      end
    end),
    message_thread = coroutine.create(function(go)
      while true do
        coroutine.yield()
        if go:has_message(FLASH_OFF) and flash then
          flash:delete_me(1)
          flash = nil
        end
      end
    end)})
end

-- Background stars: tinted sparks and stars that never move. Their
-- pictures come straight from the art folder, packed when the demo starts
-- (game:atlas_from_files), with no atlas made beforehand; the star on the
-- ship's start is a loose picture (game:image), and all of them share a
-- layer with the atlas's pictures.
local function add_stars(count)
  local loose = game:atlas_from_files{"art/star.png", "art/spark.png"}
  local seed = 7
  local function random()
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed / 2147483648
  end
  for _ = 1, count do
    local star = world:create_go()
    star:pos({random() * W, random() * H})
    star:angle(random() * math.pi)
    local size = 6 + random() * 12
    local warm = random()
    star:add_component("CColoredSprite", {entry = game:atlas_entry(loose, warm > 0.5 and "star" or "spark"),
                                          w = size, h = size, layer = STARS,
                                          color = {0.55 + 0.3 * warm, 0.6, 0.95 - 0.4 * warm, 0.8}})
  end
  local home = world:create_go()
  home:pos({W / 2, H / 2})
  home:add_component("CStaticSprite", {entry = game:atlas_entry(game:image("art/star.png"), "star"),
                                       layer = STARS})
end

-- A fire: sparks rise from a bed of embers, grow and fade as their life
-- runs out, and take the colour of a black body cooling from 6500 K to
-- 1200 K.
local function add_fire(x, y)
  local fire = world:create_go()
  fire:body_type(0)
  fire:pos({x, y})
  fire:add_component("CParticleSystem", {def = {n = 400, layer = SMOKE,
    renderer = {name = "PSC_E2SystemRenderer", params = {entry = picture("spark")}},
    activator = {name = "PSConstantRateActivator", params = {rate = 260}},
    components = {
      {name = "PSBoxInitializer", params = {initial = {-16, -4, 16, 4}, refresh = {-16, -4, 16, 4},
                                            minv = {-14, 40}, maxv = {14, 110}}},
      {name = "PSTimeInitializer", params = {min_life = 0.5, max_life = 1.4}},
      {name = "PSConstColorInitializer", params = {color = {1, 1, 1, 1}}},
      {name = "PSConstantAccelerationUpdater", params = {acc = {0, 30}}},
      {name = "PSTimeAlphaUpdater", params = {time_constant = 0.35, max_scale = 2.4}},
      {name = "PSFireColorUpdater", params = {max_life = 1.4, start_temperature = 6500,
                                              end_temperature = 1200}},
      {name = "PSTimeTerminator"}}}})
end

-- The ship's exhaust: sparks thrown out behind it, more and faster the
-- faster it goes. The ship's update steers the box and velocities.
local function add_plume(ship)
  return ship:add_component("CParticleSystem", {def = {n = 300, layer = SMOKE,
    renderer = {name = "PSC_E2SystemRenderer", params = {entry = picture("spark")}},
    activator = {name = "PSConstantRateActivator", params = {rate = 20}},
    components = {
      {name = "PSBoxInitializer"},
      {name = "PSTimeInitializer", params = {min_life = 0.25, max_life = 0.7}},
      {name = "PSRandColorInitializer", params = {min_color = {0.5, 0.7, 1, 1}, max_color = {1, 0.9, 1, 1}}},
      {name = "PSConstantAccelerationUpdater"},
      {name = "PSTimeAlphaUpdater", params = {time_constant = 0.2, max_scale = 1.6}},
      {name = "PSTimeTerminator"}}}})
end

-- Points the plume out of the ship's tail, against its heading.
local function steer_plume(plume, go)
  local def = plume:def()
  local box = def:find_component("PSBoxInitializer")
  local v = go:vel()
  local speed = math.sqrt(v[1] * v[1] + v[2] * v[2])
  local a = go:angle()
  local bx, by = -math.cos(a) * 22, -math.sin(a) * 22
  box:refresh({bx - 3, by - 3, bx + 3, by + 3})
  local ex, ey = -math.cos(a) * (60 + speed * 0.5), -math.sin(a) * (60 + speed * 0.5)
  box:minv({ex - 25, ey - 25})
  box:maxv({ex + 25, ey + 25})
  def:find_component("PSConstantRateActivator"):rate(20 + math.min(speed, 400) * 0.6)
end

-- Beacons whose art does not exist yet: test rectangles in the corners.
local function add_beacons()
  for _, p in ipairs({{40, 40}, {W - 40, 40}, {40, H - 40}, {W - 40, H - 40}}) do
    local beacon = world:create_go()
    beacon:pos(p)
    beacon:add_component("CTestDisplay", {w = 24, h = 24})
  end
end

-- The physics corner, lower left, in a world of its own with gravity:
-- boxes and balls drop onto an edge floor between two walls, a pendulum
-- swings on a revolute joint between its limits, and a small platformer
-- character walks with A and D and jumps with W. Everything that touches
-- something flashes white for a moment (its sensor's contact messages).
local CORNER = {x = 20, y = 20, w = 400, h = 260}
local TOUCH = 7
local walk, jump = 0, false

-- A test rectangle that flashes when the game object's sensor reports a
-- contact.
local function flashing(go, w, h, color)
  local display = go:add_component("CTestDisplay", {w = w, h = h, color = color})
  go:add_component("CScripted", {
    update_thread = coroutine.create(function(g)
      local lit = 0
      while true do
        if g:has_message(TOUCH) then
          for _, m in ipairs(g:has_message(TOUCH)) do
            if m.content == "BEGIN" then lit = 0.15 end
          end
        end
        if lit > 0 then
          lit = lit - g:world():dt()
          display:color(lit > 0 and {1, 1, 1, 1} or color)
        end
        coroutine.yield()
      end
    end)})
end

local function add_physics_corner()
  local pw = game:create_world()
  pw:gravity({0, -640})
  local x0, y0, x1, y1 = CORNER.x, CORNER.y, CORNER.x + CORNER.w, CORNER.y + CORNER.h
  local pit = pw:create_go()
  for _, e in ipairs({{{x0, y0}, {x1, y0}}, {{x0, y0}, {x0, y1}}, {{x1, y0}, {x1, y1}}}) do
    pit:add_component("CSensor", {fixture = {type = "edge", p1 = e[1], p2 = e[2]}})
  end
  local floor = pw:create_go()
  floor:pos({(x0 + x1) / 2, y0 + 2})
  floor:add_component("CTestDisplay", {w = CORNER.w, h = 4, color = {0.5, 0.5, 0.6, 1}})

  -- The pendulum hangs from the upper right of the corner.
  local pivot = pw:create_go()
  pivot:pos({x1 - 70, y1 - 10})
  pivot:add_component("CTestDisplay", {w = 6, h = 6, color = {0.8, 0.8, 0.8, 1}})
  local bob = pw:create_go()
  bob:pos({x1 - 70 - 90, y1 - 10})
  bob:body_type(2)
  bob:fixed_rotation(0)
  bob:add_component("CSensor", {kind = TOUCH, fixture = {type = "circle", radius = 12, density = 4}})
  flashing(bob, 24, 24, {0.9, 0.6, 0.2, 1})
  local joint = pw:create_joint(pivot, {0, 0}, bob, {90, 0})
  joint:limit(-2.4, 0)

  -- The platformer.
  local hero = pw:create_go()
  hero:pos({x0 + 40, y0 + 40})
  local feet = hero:add_component("CPlatformer", {w = 20, h = 28, friction = 0.6})
  flashing(hero, 20, 28, {0.3, 0.9, 0.4, 1})
  hero:add_component("CScripted", {update_thread = coroutine.create(function(go)
    while true do
      local v = go:vel()
      go:vel({walk * 160, v[2]})
      if jump and feet:parent() then go:vel({walk * 160, 360}) end
      jump = false
      coroutine.yield()
    end
  end)})
  game:set_keybinding("a", function(v) walk = v > 0 and -1 or (walk == -1 and 0 or walk) end)
  game:set_keybinding("d", function(v) walk = v > 0 and 1 or (walk == 1 and 0 or walk) end)
  game:set_keybinding("w", function(v) if v > 0 then jump = true end end)

  -- Boxes and balls drop in turn; the oldest goes when there are twenty.
  local dropped = {}
  pw:stage():add_component("CScripted", {update_thread = coroutine.create(function()
    local wait, n = 0, 0
    while true do
      wait = wait - pw:dt()
      if wait <= 0 then
        wait, n = 0.6, n + 1
        local go = pw:create_go()
        go:body_type(2)
        go:fixed_rotation(0)
        go:pos({x0 + 60 + (n * 53) % (CORNER.w - 200), y1 - 20})
        if n % 2 == 0 then
          go:add_component("CSensor", {kind = TOUCH, fixture = {type = "rect", w = 16, h = 16,
                                                                density = 1, friction = 0.3}})
          flashing(go, 16, 16, {0.3, 0.6, 1, 1})
        else
          go:add_component("CSensor", {kind = TOUCH, fixture = {type = "circle", radius = 8,
                                                                density = 1, restitution = 0.4}})
          flashing(go, 14, 14, {1, 0.4, 0.5, 1})
        end
        dropped[#dropped + 1] = go
        if #dropped > 20 then
          table.remove(dropped, 1):delete_me(1)
        end
      end
      coroutine.yield()
    end
  end)})
end

function game_init()
  world:gravity({0, 0})
  add_stars(60)
  add_beacons()

  player = world:create_go()
  player:body_type(2)
  player:pos(CENTRE)
  player:add_component("CStaticSprite", {entry = picture("ship"), layer = SHIP})
  local plume = add_plume(player)
  player:add_component("CScripted", {
    -- Pushed by the keys, slowed by drag, turned to face where it goes,
    -- wrapped around the screen edges.
    update_thread = coroutine.create(function(go)
      while true do
        game_time = game_time + world:dt()
        local v = go:vel()
        go:apply_force({push[1] * 600 - v[1] * 1.5, push[2] * 600 - v[2] * 1.5})
        if v[1] * v[1] + v[2] * v[2] > 100 then go:angle(math.atan2(v[2], v[1])) end
        steer_plume(plume, go)
        local p = go:pos()
        if p[1] < 0 or p[1] > W or p[2] < 0 or p[2] > H then
          go:pos({p[1] % W, p[2] % H})
        end
        coroutine.yield()
      end
    end),
    message_thread = coroutine.create(function(go)
      while true do
        coroutine.yield()
        for _, m in ipairs(go:has_message(GREETING) or {}) do
          greetings = greetings + 1
          game:play_sound(blip, 0)
          print("greeted by " .. m.content)
        end
      end
    end)})

  for i = 1, 8 do add_marker(i) end
  add_fire(W - 170, 90)
  add_physics_corner()
  require("tiles_room").add(player)
  require("creatures").add(require("tiles_room"), player)
  require("hud").add(function() return greetings, game_time end)

  game:set_keybinding("K_LEFTRIGHT", function(v) push[1] = v end)
  game:set_keybinding("K_UPDOWN", function(v) push[2] = v end)
  game:set_keybinding("K_SPACE", function(v)
    if v > 0 then player:pos(CENTRE) player:vel({0, 0}) end
  end)
  game:set_sibinding("SI_MOUSE", function(x, y) mouse = {x, y} end)
  game:set_keybinding("K_MOUSE1", function(v)
    if v > 0 then player:pos(mouse) require("creatures").go_to(mouse) end
  end)

  -- The music loops with no gap. V steps through the sound options: the
  -- music and the effects groups' volumes, full, half or off.
  blip = game:get_sound("resources/sounds/blip.ogg", 0.7)
  game:stream_sound("resources/sounds/music.ogg", game:current_sample(), {looping = true})
  local volumes = {{1, 1}, {0.5, 1}, {0, 1}, {1, 0.5}, {1, 0}}
  local option = 1
  game:set_keybinding("v", function(v)
    if v == 0 then return end
    option = option % #volumes + 1
    game:set_sound_volume("music", volumes[option][1])
    game:set_sound_volume("effects", volumes[option][2])
    print(string.format("sound: music %.1f, effects %.1f", volumes[option][1], volumes[option][2]))
  end)

  -- The status line, every two seconds of game time.
  world:post_render(coroutine.create(function()
    local next_report = 2
    while true do
      coroutine.yield()
      if game_time >= next_report then
        next_report = next_report + 2
        local p, v = player:pos(), player:vel()
        print(string.format("player at (%.0f, %.0f) moving (%.0f, %.0f); %d greetings",
                            p[1], p[2], v[1], v[2], greetings))
      end
    end
  end))
  print("demo: arrow keys push the ship, space recentres it, the left button moves it to the mouse;"
        .. " the magenta squares stand in for art not drawn yet; in the lower left corner A and D"
        .. " walk the green platformer and W jumps; V steps through music and effects volumes")
end
