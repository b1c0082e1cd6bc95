-- Read before the window opens (see "Settings" in the script reference):
-- the window's title, and a window the player may resize; the default
-- camera follows its size.
function conf(t)
  t.title = "Input"
  t.resizable = true
end
