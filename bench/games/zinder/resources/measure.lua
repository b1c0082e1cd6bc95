-- Timing inside the game, as a player sees it: wall-clock time over a run
-- of frames, counted by a coroutine of the global world's render pass
-- (made first, so it runs first in every frame), and the process's CPU
-- time and resident size at the end.
local measure = {}

-- Seconds since the epoch from the system clock; read only at the start
-- and the end of a measured run (Lua's own os.time counts whole seconds).
function measure.wall()
  local f = io.popen("date +%s.%N")
  local t = tonumber(f:read("*l"))
  f:close()
  return t
end

-- Resident size of this process in kilobytes.
function measure.rss_kb()
  local f = io.open("/proc/self/status")
  if not f then return 0 end
  local text = f:read("*a")
  f:close()
  return tonumber(text:match("VmRSS:%s*(%d+)")) or 0
end

-- After `settle` frames, times `frames` frames and prints one line,
-- "zinder LABEL ms=<ms a frame> fps=<frames a second> cpu_ms=<CPU ms a
-- frame> rss_kb=<resident size>", then ends the process. `each(frame)`,
-- when given, runs first in every frame.
function measure.frames(label, settle, frames, each)
  local frame, t0, c0 = 0, nil, nil
  world:pre_render(coroutine.create(function()
    while true do
      frame = frame + 1
      if each then each(frame) end
      if frame == settle then
        t0, c0 = measure.wall(), os.clock()
      elseif frame == settle + frames then
        local seconds, cpu = measure.wall() - t0, os.clock() - c0
        print(string.format("zinder %s ms=%.2f fps=%.1f cpu_ms=%.2f rss_kb=%d", label,
                            seconds * 1000 / frames, frames / seconds, cpu * 1000 / frames,
                            measure.rss_kb()))
        io.stdout:flush()
        os.exit(0)
      end
      coroutine.yield()
    end
  end))
end

return measure
