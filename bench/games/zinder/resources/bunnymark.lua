-- Sprites (the bunnymark): N game objects with a CStaticSprite each,
-- bouncing under gravity in the window, all moved once a frame by one
-- coroutine, as bench/games/love moves its sprites in love.update. Large
-- sprites are 26 x 37 px, small ones 3 x 4 px (BENCH_SIZE=large|small).
-- The motion is done in a y-down box, as LÖVE draws, and flipped when
-- placed, so the pictures land where LÖVE puts them.
return function(n, draw, measure, settle, frames)
  local big = (os.getenv("BENCH_SIZE") or "large") == "large"
  local w = game:create_world()
  w:gravity({0, 0})
  if not draw then w:render_disabled(1) end
  local name = big and "bunny" or "speck"
  local entry = game:atlas_entry("resources/" .. name, name)
  local bw, bh = 3, 4
  if big then bw, bh = 26, 37 end
  local maxx, maxy = 1280 - bw, 720 - bh
  local gos, xs, ys, vxs, vys = {}, {}, {}, {}, {}
  for i = 1, n do
    local go = w:create_go()
    go:add_component("CStaticSprite", {entry = entry})
    gos[i] = go
    xs[i] = (i * 37) % maxx
    ys[i] = (i * 91) % maxy
    vxs[i] = (i % 19) * 0.5 - 4.5
    vys[i] = (i % 23) * 0.4 - 4.4
  end
  local p = {0, 0}
  local hw, top = bw / 2, 720 - bh / 2
  w:pre_render(coroutine.create(function()
    while true do
      for i = 1, n do
        local x, y, vx, vy = xs[i] + vxs[i], ys[i] + vys[i], vxs[i], vys[i] + 0.5
        if x > maxx then x = maxx; vx = -vx elseif x < 0 then x = 0; vx = -vx end
        if y > maxy then y = maxy; vy = -vy elseif y < 0 then y = 0; vy = 0 end
        xs[i], ys[i], vxs[i], vys[i] = x, y, vx, vy
        p[1] = x + hw
        p[2] = top - y
        gos[i]:pos(p)
      end
      coroutine.yield()
    end
  end))
  measure.frames(string.format("sprites n=%d size=%s", n, big and "large" or "small"), settle, frames)
end
