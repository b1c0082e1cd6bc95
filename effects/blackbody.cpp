// Black-body colours: the temperature table and its look-up.
#include "effects/blackbody.h"

#include <algorithm>
#include <cmath>

// Zero-initialised as a global; color_for_temp never reads row 0, since it returns black for
// anything below one step.
float temp_table[TEMP_TABLE_SIZE][3];

namespace {

// CIE 1931 2-degree standard observer: x-bar, y-bar, z-bar for 380 to 780
// nanometres every 5 (the published table, to four decimals).
const double kColourMatch[81][3] = {
    {0.0014, 0.0000, 0.0065}, {0.0022, 0.0001, 0.0105}, {0.0042, 0.0001, 0.0201}, {0.0076, 0.0002, 0.0362},
    {0.0143, 0.0004, 0.0679}, {0.0232, 0.0006, 0.1102}, {0.0435, 0.0012, 0.2074}, {0.0776, 0.0022, 0.3713},
    {0.1344, 0.0040, 0.6456}, {0.2148, 0.0073, 1.0391}, {0.2839, 0.0116, 1.3856}, {0.3285, 0.0168, 1.6230},
    {0.3483, 0.0230, 1.7471}, {0.3481, 0.0298, 1.7826}, {0.3362, 0.0380, 1.7721}, {0.3187, 0.0480, 1.7441},
    {0.2908, 0.0600, 1.6692}, {0.2511, 0.0739, 1.5281}, {0.1954, 0.0910, 1.2876}, {0.1421, 0.1126, 1.0419},
    {0.0956, 0.1390, 0.8130}, {0.0580, 0.1693, 0.6162}, {0.0320, 0.2080, 0.4652}, {0.0147, 0.2586, 0.3533},
    {0.0049, 0.3230, 0.2720}, {0.0024, 0.4073, 0.2123}, {0.0093, 0.5030, 0.1582}, {0.0291, 0.6082, 0.1117},
    {0.0633, 0.7100, 0.0782}, {0.1096, 0.7932, 0.0573}, {0.1655, 0.8620, 0.0422}, {0.2257, 0.9149, 0.0298},
    {0.2904, 0.9540, 0.0203}, {0.3597, 0.9803, 0.0134}, {0.4334, 0.9950, 0.0087}, {0.5121, 1.0000, 0.0057},
    {0.5945, 0.9950, 0.0039}, {0.6784, 0.9786, 0.0027}, {0.7621, 0.9520, 0.0021}, {0.8425, 0.9154, 0.0018},
    {0.9163, 0.8700, 0.0017}, {0.9786, 0.8163, 0.0014}, {1.0263, 0.7570, 0.0011}, {1.0567, 0.6949, 0.0010},
    {1.0622, 0.6310, 0.0008}, {1.0456, 0.5668, 0.0006}, {1.0026, 0.5030, 0.0003}, {0.9384, 0.4412, 0.0002},
    {0.8544, 0.3810, 0.0002}, {0.7514, 0.3210, 0.0001}, {0.6424, 0.2650, 0.0000}, {0.5419, 0.2170, 0.0000},
    {0.4479, 0.1750, 0.0000}, {0.3608, 0.1382, 0.0000}, {0.2835, 0.1070, 0.0000}, {0.2187, 0.0816, 0.0000},
    {0.1649, 0.0610, 0.0000}, {0.1212, 0.0446, 0.0000}, {0.0874, 0.0320, 0.0000}, {0.0636, 0.0232, 0.0000},
    {0.0468, 0.0170, 0.0000}, {0.0329, 0.0119, 0.0000}, {0.0227, 0.0082, 0.0000}, {0.0158, 0.0057, 0.0000},
    {0.0114, 0.0041, 0.0000}, {0.0081, 0.0029, 0.0000}, {0.0058, 0.0021, 0.0000}, {0.0041, 0.0015, 0.0000},
    {0.0029, 0.0010, 0.0000}, {0.0020, 0.0007, 0.0000}, {0.0014, 0.0005, 0.0000}, {0.0010, 0.0004, 0.0000},
    {0.0007, 0.0002, 0.0000}, {0.0005, 0.0002, 0.0000}, {0.0003, 0.0001, 0.0000}, {0.0002, 0.0001, 0.0000},
    {0.0002, 0.0001, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0001, 0.0000, 0.0000}, {0.0001, 0.0000, 0.0000},
    {0.0000, 0.0000, 0.0000},
};

// Chromaticity coordinates (x, y) of the three primaries and of the white point; xyz_to_rgb
// derives each z as 1 - x - y.
struct ColourSystem {
    const char* name;
    double xr, yr, xg, yg, xb, yb;  // primaries
    double xw, yw;                  // white point
};

const ColourSystem kSMPTE = {"SMPTE", 0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0.3127, 0.3291};

// Planck's law at wavelength `nm` for a body at `kelvin`.
double bb_spectrum(double nm, double kelvin) {
    const double w = nm * 1e-9;
    // spectrum_to_xyz divides by the sum of its results, so any constant factor in this formula
    // cancels.
    return 3.74183e-16 * std::pow(w, -5.0) / (std::exp(0.014388 / (w * kelvin)) - 1.0);
}

// Chromaticity (x, y, z) of a black body at `kelvin` (> 0).
void spectrum_to_xyz(double kelvin, double* x, double* y, double* z) {
    // Row i of the matching table is wavelength 380 + 5i nm, e.g. i = 40 is 580 nm.
    double X = 0, Y = 0, Z = 0;
    for (int i = 0; i < 81; ++i) {
        const double me = bb_spectrum(380.0 + 5.0 * i, kelvin);
        X += me * kColourMatch[i][0];
        Y += me * kColourMatch[i][1];
        Z += me * kColourMatch[i][2];
    }
    // Dividing by the sum gives chromaticities with x + y + z = 1.
    const double sum = X + Y + Z;
    *x = X / sum;
    *y = Y / sum;
    *z = Z / sum;
}

void xyz_to_rgb(const ColourSystem& cs, double x, double y, double z, double* r, double* g, double* b) {
    const double zr = 1 - cs.xr - cs.yr, zg = 1 - cs.xg - cs.yg, zb = 1 - cs.xb - cs.yb;
    const double zw = 1 - cs.xw - cs.yw;
    // Each row is the cross product of the other two primaries taken as (x, y, z) vectors, which
    // is a row of the inverse of the primaries matrix up to one common factor.
    double R[3] = {cs.yg * zb - cs.yb * zg, cs.xb * zg - cs.xg * zb, cs.xg * cs.yb - cs.xb * cs.yg};
    double G[3] = {cs.yb * zr - cs.yr * zb, cs.xr * zb - cs.xb * zr, cs.xb * cs.yr - cs.xr * cs.yb};
    double B[3] = {cs.yr * zg - cs.yg * zr, cs.xg * zr - cs.xr * zg, cs.xr * cs.yg - cs.xg * cs.yr};
    for (double* row : {R, G, B}) {
        // s is the row applied to the white point scaled to Y = 1; dividing by it makes white come
        // out as r = g = b = 1.
        const double s = (row[0] * cs.xw + row[1] * cs.yw + row[2] * zw) / cs.yw;
        for (int k = 0; k < 3; ++k) row[k] /= s;
    }
    *r = R[0] * x + R[1] * y + R[2] * z;
    *g = G[0] * x + G[1] * y + G[2] * z;
    *b = B[0] * x + B[1] * y + B[2] * z;
}

// Adds just enough white to make every channel representable.
void constrain_rgb(double* r, double* g, double* b) {
    // w is the most negative channel, or 0 if none is negative; e.g. (0.8, -0.1, 0.3) gets 0.1
    // added to every channel, giving (0.9, 0, 0.4).
    const double w = std::min({0.0, *r, *g, *b});
    if (w < 0) {
        *r -= w;
        *g -= w;
        *b -= w;
    }
}

// Scales so the largest channel is 1, e.g. (0.9, 0, 0.4) becomes (1, 0, 0.444); an all-zero colour
// is left alone rather than divided by zero.
void norm_rgb(double* r, double* g, double* b) {
    const double greatest = std::max({*r, *g, *b});
    if (greatest > 0) {
        *r /= greatest;
        *g /= greatest;
        *b /= greatest;
    }
}

// Fills the table during this file's dynamic initialisation; temp_table and kColourMatch are
// statically initialised, so both are in place before it runs.
const bool kTableFilled = (color_init(), true);

}  // namespace

void color_init() {
    // Row 0 is set by hand: at 0 K spectrum_to_xyz would give 0/0.
    temp_table[0][0] = temp_table[0][1] = temp_table[0][2] = 0.0f;
    for (int k = 1; k < TEMP_TABLE_SIZE; ++k) {
        double x, y, z, r, g, b;
        // Row k is for 500 k kelvin, e.g. k = 13 is 6500 K.
        spectrum_to_xyz(TEMP_TABLE_STEP * k, &x, &y, &z);
        xyz_to_rgb(kSMPTE, x, y, z, &r, &g, &b);
        constrain_rgb(&r, &g, &b);
        norm_rgb(&r, &g, &b);
        temp_table[k][0] = float(r);
        temp_table[k][1] = float(g);
        temp_table[k][2] = float(b);
    }
}

void color_for_temp(float T, float* rgb) {
    (void)kTableFilled;
    // The negated test also catches NaN, for which every comparison is false; the top of the range
    // is 500 * 24 = 12000 K.
    if (!(T >= 0.0f && T <= TEMP_TABLE_STEP * (TEMP_TABLE_SIZE - 1))) {
        rgb[0] = 1.0f, rgb[1] = 0.0f, rgb[2] = 1.0f;
        return;
    }
    // Returning here keeps the interpolation below from ever starting at row 0.
    if (T < TEMP_TABLE_STEP) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    // e.g. T = 1750 is 3.5 steps, so rows 3 and 4; an exact multiple such as 12000 gives f = c =
    // 24 and copies that row, never reading row 25.
    const float f = std::floor(T / TEMP_TABLE_STEP);
    const float c = std::ceil(T / TEMP_TABLE_STEP);
    const float* lo = temp_table[int(f)];
    if (f == c) {
        rgb[0] = lo[0], rgb[1] = lo[1], rgb[2] = lo[2];
        return;
    }
    const float* hi = temp_table[int(c)];
    // The fraction of the step past row f: for 1750 K, (1750 - 1500) / 500 = 0.5, halfway between
    // rows 3 and 4.
    const float t = (T - TEMP_TABLE_STEP * f) / TEMP_TABLE_STEP;
    for (int k = 0; k < 3; ++k) rgb[k] = lo[k] + t * (hi[k] - lo[k]);
}
