// A tiny program that calls level code. The build links it against the
// level layer, where it links, and against the world layer below it, where
// it must not: level data sits above the world it fills.
#include "level/walls.h"

int main() {
    Walls walls;
    walls.add_wall(Vector_{0, 0}, Vector_{1, 0});
    return walls.nwalls() == 1 ? 0 : 1;
}
