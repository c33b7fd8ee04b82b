// Affine transforms for placing shapes in world space, in double precision so
// that deep nesting does not pile up rounding before the final float.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace wrml::scene {

/// A 3x4 matrix acting on column vectors: world = m * (x, y, z, 1).
struct Affine {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    Affine operator*(const Affine& rhs) const;
    /// Applies the matrix to a point, rounding the result to float.
    void apply(const float* p, float* out) const {
        for (int r = 0; r < 3; ++r) {
            out[r] = static_cast<float>(m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3]);
        }
    }
    /// The same, false (leaving `out` unspecified) when a coordinate comes
    /// out beyond float's range or not a number.
    bool applyFinite(const float* p, float* out) const {
        for (int r = 0; r < 3; ++r) {
            const double v = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
            if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
            out[r] = static_cast<float>(v);
        }
        return true;
    }
    /// Determinant of the linear part; negative for a mirroring transform.
    double determinant() const;
    bool isIdentity() const;
};

Affine translation(double x, double y, double z);
/// A 4x4 matrix of 16 numbers in column-major order (the translation is in
/// 12, 13 and 14), without its last row, which an affine matrix has as 0 0 0 1.
Affine fromColumnMajor(const float* m16);
Affine scaling(double x, double y, double z);
/// Rotation by `angle` radians about (x, y, z); identity for a zero axis.
Affine rotation(double x, double y, double z, double angle);

/// A transform's parts where a file leaves them out: no move, no turn, no scale.
inline constexpr float kNoTranslation[3] = {0, 0, 0};
inline constexpr float kNoRotation[4] = {0, 0, 1, 0};
inline constexpr float kNoScale[3] = {1, 1, 1};

/// The Transform node's matrix: T * C * R * SR * S * -SR * -C, with
/// translation, center (3 each), rotation, scaleOrientation (axis + angle)
/// and scale (3).
Affine transformMatrix(const float* translation, const float* center, const float* rotation,
                       const float* scaleOrientation, const float* scale);

/// Turns `triangles` (three corners each) to run counter-clockwise once
/// placed by `placed`, from clockwise when `clockwise`: a mirroring
/// transform turns counter-clockwise faces clockwise.
void windCounterClockwise(std::vector<std::int32_t>& triangles, bool clockwise, const Affine& placed);

} // namespace wrml::scene
