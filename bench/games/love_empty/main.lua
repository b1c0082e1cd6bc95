-- An empty LÖVE game for the start-up figure: it quits once its first
-- frame is drawn, as `zinder --frames 1` does.
function love.draw() love.event.quit() end
