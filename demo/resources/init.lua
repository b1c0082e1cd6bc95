-- The demo game. The engine calls game_init once after loading this file.
function game_init()
end
