// RGBA colour as four floats, nominally 0..1, in the order the GL vertex
// colour attributes and the script form (an array of four numbers) use.
#pragma once

struct Color {
    float r;
    float g;
    float b;
    float a;
};
