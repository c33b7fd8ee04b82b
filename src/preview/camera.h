// The preview's viewpoint: it orbits a target, pans and zooms, frames the
// model, and looks from the front, the top or the side, with Y or Z up.
#pragma once

#include "preview/preview_mesh.h"

#include <array>

namespace wrml::preview {

using Matrix = std::array<float, 16>; // column-major, as OpenGL takes it
using Vector = std::array<double, 3>;

enum class ViewFrom { Front, Top, Side };

class Camera {
  public:
    /// Frames `bounds` whole from a three-quarter view. Y is up, as in VRML,
    /// unless the model is much taller along Z than along Y and no wider
    /// than that (a CAD export with Z up).
    void fit(const Bounds& bounds);
    void view(ViewFrom from);
    /// Pointer moves in pixels: orbit turns about the target, pan moves it
    /// with the pointer; zoom moves toward the point under the pointer
    /// (given in -1..1 across the view), nearer for a factor below 1.
    void orbit(double dx, double dy);
    void pan(double dx, double dy, int viewHeight);
    void zoom(double factor, double x, double y, double aspect);

    Matrix viewMatrix() const;
    Matrix projection(double aspect) const;
    Vector eye() const;
    bool zUp() const { return zUp_; }
    double distance() const { return distance_; }
    const Vector& target() const { return target_; }

  private:
    Vector up() const;
    Vector toEye() const; // unit vector from the target to the eye
    Vector right() const;

    Vector target_{0, 0, 0};
    double distance_ = 3, radius_ = 1;
    double yaw_ = 0.6, pitch_ = 0.45;
    bool zUp_ = false;
};

} // namespace wrml::preview
