-- Buffer swaps do not wait for the display, as in bench/games/love's
-- conf.lua: frame times are the engines' own.
function conf(t)
  t.vsync = false
end
