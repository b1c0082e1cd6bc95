-- Scripted objects: N game objects, each with a CStaticSprite and its own
-- CScripted coroutine that moves it along an ellipse on every world step.
-- Without drawing, the objects' world has its render pass switched off.
-- BENCH_SKIP=k resumes each coroutine on every k-th step only (the
-- component's frame_skip), the objects taking turns (current_frame set
-- apart), so that a k of 3 moves each about once a 60-fps frame, as a
-- LÖVE game's update(dt) does.
return function(n, draw, measure, settle, frames)
  local skip = tonumber(os.getenv("BENCH_SKIP") or "") or 1
  local w = game:create_world()
  w:gravity({0, 0})
  if not draw then w:render_disabled(1) end
  local entry = game:atlas_entry("resources/dot", "dot")
  for i = 1, n do
    local go = w:create_go()
    go:add_component("CStaticSprite", {entry = entry})
    go:add_component("CScripted", {update_thread = coroutine.create(function(go)
      local t, p = 0, {0, 0}
      local r1, r2 = 40 + i % 580, 20 + i % 320
      while true do
        t = t + 0.005 * skip
        local a = i * 0.618 + t
        p[1] = 640 + r1 * math.cos(a)
        p[2] = 360 + r2 * math.sin(a)
        go:pos(p)
        coroutine.yield()
      end
    end), frame_skip = skip, current_frame = i % skip})
  end
  measure.frames(string.format("scripted n=%d draw=%d skip=%d", n, draw and 1 or 0, skip), settle, frames)
end
