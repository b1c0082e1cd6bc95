// A tiny program that calls effects code. The build links it against the
// effects layer, where it links, and against the ai layer, where it must
// not: ai rests on the level data alone and draws nothing.
#include "effects/blackbody.h"

int main() {
    float rgb[3];
    color_for_temp(1000.0f, rgb);
    return rgb[0] > 0.0f ? 0 : 1;
}
