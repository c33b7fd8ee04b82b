/*
 * Builds and combines 3x4 affine matrices for column vectors, so in a product the rightmost factor
 * acts on a point first. The builders are chained by transformMatrix, and the sign of determinant
 * tells windCounterClockwise whether a placement mirrors.
 */
#include "geometry/transform.h"

#include "geometry/angles.h"

#include <cmath>
#include <utility>

namespace wrml::scene {

Affine Affine::operator*(const Affine& rhs) const {
    Affine out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            double v = m[r][0] * rhs.m[0][c] + m[r][1] * rhs.m[1][c] + m[r][2] * rhs.m[2][c];
            // The unstored last row is 0 0 0 1, so only this column picks up the left side's own
            // translation.
            if (c == 3) v += m[r][3];
            out.m[r][c] = v;
        }
    }
    return out;
}

double Affine::determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool Affine::isIdentity() const {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Exact comparison: a matrix off by mere rounding does not count as identity.
            if (m[r][c] != (r == c ? 1.0 : 0.0)) return false;
        }
    }
    return true;
}

Affine translation(double x, double y, double z) { return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}}}; }

Affine fromColumnMajor(const float* m16) {
    Affine a;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) a.m[r][c] = m16[4 * c + r];
    return a;
}

Affine scaling(double x, double y, double z) { return {{{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}}}; }

Affine rotation(double x, double y, double z, double angle) {
    const double len = std::sqrt(x * x + y * y + z * z);
    Affine a;
    // Returns the default identity before the division by a zero length.
    if (len == 0 || angle == 0) return a;
    x /= len;
    y /= len;
    z /= len;
    const auto [s, c] = sinCos(angle);
    const double t = 1 - c;
    a.m[0][0] = t * x * x + c;
    a.m[0][1] = t * x * y - s * z;
    a.m[0][2] = t * x * z + s * y;
    a.m[1][0] = t * x * y + s * z;
    a.m[1][1] = t * y * y + c;
    a.m[1][2] = t * y * z - s * x;
    a.m[2][0] = t * x * z - s * y;
    a.m[2][1] = t * y * z + s * x;
    a.m[2][2] = t * z * z + c;
    return a;
}

Affine transformMatrix(const float* t, const float* c, const float* r, const float* sr,
                       const float* s) {
    const Affine so = rotation(sr[0], sr[1], sr[2], sr[3]);
    const Affine soInverse = rotation(sr[0], sr[1], sr[2], -double{sr[3]});
    // Read from the right: with center (1, 0, 0) and scale 2 alone, x = 3 goes to 2, then 4, then
    // back to 5.
    return translation(t[0], t[1], t[2]) * translation(c[0], c[1], c[2]) *
           rotation(r[0], r[1], r[2], r[3]) * so * scaling(s[0], s[1], s[2]) * soInverse *
           translation(-double{c[0]}, -double{c[1]}, -double{c[2]});
}

void windCounterClockwise(std::vector<std::int32_t>& triangles, bool clockwise, const Affine& placed) {
    // Clockwise input under a mirroring transform already comes out right; a flip is needed when
    // just one of the two holds.
    if (clockwise == (placed.determinant() < 0)) return;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) std::swap(triangles[t + 1], triangles[t + 2]);
}

} // namespace wrml::scene
