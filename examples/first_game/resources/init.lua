-- Your first game: fly the ship, catch the coins, keep clear of the rocks.
-- docs/guide.md builds it up piece by piece.
--
-- The arrow keys push the ship; holding the left mouse button pulls it
-- towards the pointer. Each coin scores a point; a rock ends the round.
-- R starts a new round, Q quits.
local sparks = require("sparks")

local W, H = 1280, 720
local TOUCHED = 1  -- the message kind of every sensor's contacts
local level        -- the world of the current round
local ship, score_line
local score, playing = 0, false
local push, pulling, pointer = {0, 0}, false, {W / 2, H / 2}
local font, blip

local function picture(name)
  return game:atlas_entry("resources/sprites", name)
end

local function text(x, y, message)
  local go = level:create_go()
  go:pos({x, y})
  return go:add_component("CDrawText", {font = font, message = message, color = {0.1, 0.15, 0.4, 1}})
end

-- Off one edge of the screen, back on the other.
local function wrap(go)
  local p = go:pos()
  if p[1] < 0 or p[1] > W or p[2] < 0 or p[2] > H then go:pos({p[1] % W, p[2] % H}) end
end

-- Every update step: the arrow keys' push, or a pull towards the pointer,
-- less some drag; the ship turns to face where it goes.
local function fly(go)
  while true do
    local p, v = go:pos(), go:vel()
    local force = {push[1] * 700, push[2] * 700}
    if pulling then force = {(pointer[1] - p[1]) * 6, (pointer[2] - p[2]) * 6} end
    go:apply_force({force[1] - v[1] * 2, force[2] - v[2] * 2})
    if v[1] * v[1] + v[2] * v[2] > 100 then go:angle(math.atan2(v[2], v[1])) end
    wrap(go)
    coroutine.yield()
  end
end

local function add_ship()
  ship = level:create_go()
  ship:pos({W / 2, H / 2})
  ship:add_component("CStaticSprite", {entry = picture("ship")})
  ship:body_type(2)
  ship:add_component("CSensor", {fixture = {type = "circle", radius = 18, density = 1}})
  ship:add_component("CScripted", {update_thread = coroutine.create(fly)})
end

-- Calls fn(go) each time the ship starts touching go's sensor.
local function when_ship_touches(go, fn)
  go:add_component("CScripted", {message_thread = coroutine.create(function(g)
    while true do
      coroutine.yield()
      for _, m in ipairs(g:has_message(TOUCHED) or {}) do
        if m.content == "BEGIN" and m.source == ship then fn(g) end
      end
    end
  end)})
end

local function add_coin()
  local coin = level:create_go()
  coin:pos({math.random(60, W - 60), math.random(60, H - 100)})
  coin:add_component("CStaticSprite", {entry = picture("coin")})
  coin:add_component("CSensor", {kind = TOUCHED, fixture = {type = "circle", radius = 16, sensor = true}})
  when_ship_touches(coin, function(go)
    score = score + 1
    score_line:message("Score: " .. score)
    game:play_sound(blip, 0)
    sparks.burst(level, go:pos(), {1, 0.85, 0.2, 1})
    go:pos({math.random(60, W - 60), math.random(60, H - 100)})
  end)
end

local function game_over()
  if not playing then return end  -- two rocks at once end it only once
  playing = false
  sparks.burst(level, ship:pos(), {1, 0.35, 0.1, 1})
  ship:delete_me(1)
  local line = "Game over with " .. score .. " coins. R plays again, Q quits."
  text((W - font:string_width(line)) / 2, H / 2, line)
end

local function add_rock(i)
  local rock = level:create_go()
  rock:body_type(1)  -- kinematic: it keeps its own speed, nothing pushes it
  rock:pos({i * W / 5, 0})
  rock:vel({math.random(-120, 120), i % 2 == 0 and 90 or -90})
  rock:angle_rate(i % 2 == 0 and 1 or -1)
  rock:add_component("CStaticSprite", {entry = picture("rock")})
  rock:add_component("CSensor", {kind = TOUCHED, fixture = {type = "circle", radius = 20, sensor = true}})
  when_ship_touches(rock, game_over)
  rock:add_component("CScripted", {update_thread = coroutine.create(function(go)
    while true do
      wrap(go)
      coroutine.yield()
    end
  end)})
end

-- A round is a world of its own: starting again throws the old one away,
-- with everything in it.
local function start()
  if level then level:delete_me(1) end
  level = game:create_world()
  level:gravity({0, 0})
  score, playing = 0, true
  score_line = text(20, H - 30, "Score: 0")
  add_ship()
  for _ = 1, 3 do add_coin() end
  for i = 1, 4 do add_rock(i) end
end

function game_init()
  local chars = {}
  for c = 33, 126 do chars[#chars + 1] = string.char(c) end
  font = game:create_object("Font")
  font:load(game:atlas("resources/font"), "g", table.concat(chars))
  blip = game:get_sound("resources/sounds/blip.ogg", 0.7)
  start()

  game:set_keybinding("K_LEFTRIGHT", function(v) push[1] = v end)
  game:set_keybinding("K_UPDOWN", function(v) push[2] = v end)
  game:set_sibinding("SI_MOUSE", function(x, y) pointer = {x, y} end)
  game:set_keybinding("K_MOUSE1", function(v) pulling = v > 0 end)
  game:set_keybinding("r", function(v) if v > 0 then start() end end)
  game:set_keybinding("q", function(v) if v > 0 then os.exit(0) end end)
end
