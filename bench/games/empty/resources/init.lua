-- An empty game, for the start-up figure: nothing but the engine's window.
function game_init() end
