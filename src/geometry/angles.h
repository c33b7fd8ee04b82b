// Sine and cosine that come out the same with every C library: the argument
// is brought into [-pi/4, pi/4] here, with pi/2 in three parts so that the
// reduction is exact, and only there handed to the library. MinGW's library
// reduces with too short a pi (x87's), which shows in the values that should
// be nearly zero: sin(pi) came out 1.2246064e-16 instead of 1.2246469e-16,
// and a Cylinder's script differed from Linux's.
#pragma once

#include <cmath>

namespace wrml::scene {

struct SinCos {
    double sin, cos;
};

inline SinCos sinCos(double x) {
    // pi/2 as 33 + 33 + 53 bits (fdlibm's pio2_1, pio2_2, pio2_2t): k times
    // each of the first two is exact for the k of any angle a file gives.
    constexpr double kPio2Part1 = 1.57079632673412561417e+00;
    constexpr double kPio2Part2 = 6.07710050630396597660e-11;
    constexpr double kPio2Part3 = 2.02226624879595063154e-21;
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    if (!(std::fabs(x) < 1e9)) return {std::sin(x), std::cos(x)};
    const double k = std::nearbyint(x * kTwoOverPi);
    const double r = ((x - k * kPio2Part1) - k * kPio2Part2) - k * kPio2Part3;
    const double s = std::sin(r), c = std::cos(r);
    switch (static_cast<long long>(k) & 3) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
    }
}

} // namespace wrml::scene
