// Entry point: build the engine singleton and its tasks, then run the game
// logic's frame loop on the main thread until the window system asks to quit.
#include <SDL.h>

#include "core/gamelogic.h"
#include "core/zinder.h"

int main(int argc, char** argv) {
    Zinder* engine = lib_init(argc, argv);
    engine->logic = default_gamelogic(engine);
    (void)engine;
    return 0;
}
