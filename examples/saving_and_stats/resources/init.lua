-- Saving and measuring: a best score kept between runs, screenshots and the
-- engine's statistics.
--
-- game:save_dir() is the game's own writable folder (made on first use,
-- under $XDG_DATA_HOME/zinder/<game folder's name>/); the game reads and
-- writes its files there with io.open, never in its own folder. F3 shows the
-- statistics overlay (or start with `zinder --stats`), and game:stats()
-- returns the same numbers as a table. game:screenshot(path) writes the
-- window as a PNG once the frame is drawn. math.random is seeded at start,
-- so each run places the squares differently; call math.randomseed(n) in
-- game_init for the same sequence every time.
--
-- Space scores a point and drops a square somewhere; a new best score is
-- saved at once. P saves a screenshot beside the score, S prints the
-- statistics, F3 toggles the overlay.

local W, H = 1280, 720
local font, line
local score, best = 0, 0
local best_file = game:save_dir() .. "best.txt"

local function read_best()
  local f = io.open(best_file, "r")
  if not f then return 0 end
  local n = tonumber(f:read("*l")) or 0
  f:close()
  return n
end

local function save_best()
  local f = assert(io.open(best_file, "w"))
  f:write(best, "\n")
  f:close()
end

local function show()
  line:message("Score " .. score .. "   Best " .. best ..
               "      Space: score   P: screenshot   S: statistics   F3: overlay")
end

local function drop_square()
  local go = world:create_go()
  go:pos({math.random(40, W - 40), math.random(40, H - 100)})
  go:add_component("CTestDisplay", {w = 24, h = 24, color = {math.random(), 0.6, 1 - math.random() / 2, 1}})
end

function game_init()
  local chars = {}
  for c = 33, 126 do chars[#chars + 1] = string.char(c) end
  font = game:create_object("Font")
  font:load(game:atlas("resources/font"), "g", table.concat(chars))
  local go = world:create_go()
  go:pos({20, H - 40})
  line = go:add_component("CDrawText", {font = font, message = "", color = {0.1, 0.15, 0.4, 1}})
  best = read_best()
  print("best score so far: " .. best)
  for _ = 1, 12 do drop_square() end
  show()

  game:set_keybinding("K_SPACE", function(v)
    if v == 0 then return end
    score = score + 1
    drop_square()
    if score > best then
      best = score
      save_best()
    end
    show()
  end)
  game:set_keybinding("p", function(v)
    if v == 0 then return end
    local path = game:save_dir() .. "screenshot-" .. os.time() .. ".png"
    game:screenshot(path)
    print("screenshot: " .. path)
  end)
  game:set_keybinding("s", function(v)
    if v == 0 then return end
    local s = game:stats()
    print(string.format("%.0f fps, update %.2f ms (render %.2f), swap %.2f ms, %d sprites, "
                        .. "%d draw calls, %d game objects, %d kB script memory",
                        s.fps, s.update_ms, s.render_ms, s.swap_ms, s.sprites, s.draw_calls,
                        s.game_objects, s.script_memory / 1024))
  end)
end
