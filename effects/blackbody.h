// Black-body colours for particle fire: the colour a body glows at a given
// temperature, from Planck's law integrated against the CIE 1931 2-degree
// colour-matching functions and converted to linear RGB of the SMPTE
// primaries, pulled into the gamut by adding white and normalised so that
// the largest channel is 1. No gamma is applied.
//
// temp_table holds entry k for 500 k kelvin, k = 0 .. 24 (0 to 12000 K). It
// is filled once during static initialisation (color_init) and only read
// afterwards. Entry 0 is black: a body at 0 K gives no light, and the sum
// itself would be 0/0 there.
#pragma once

constexpr int TEMP_TABLE_SIZE = 25;
constexpr float TEMP_TABLE_STEP = 500.0f;  // kelvin between entries

extern float temp_table[TEMP_TABLE_SIZE][3];

// Fills temp_table (already done at start-up; running it again is harmless).
void color_init();

// The RGB colour at temperature T, interpolated linearly between table
// entries. Below 500 K the colour is black (a body too cold to glow
// visibly); below 0 K, above 12000 K or not a number it is magenta
// (1, 0, 1), which shows up as the mistake it is.
void color_for_temp(float T, float* rgb);
