/*
 * Keeps an orbiting viewpoint as a target, a distance and two angles, and works out the eye and
 * the matrices from them on demand. fit sets the whole state from the model's bounds, view
 * replaces only the angles, and orbit, pan and zoom change it step by step. toEye turns the angles
 * into the direction the other calculations build on. The radius kept from the last fit scales the
 * clipping planes and the closest zoom.
 */
#include "preview/camera.h"

#include <algorithm>
#include <cmath>

namespace wrml::preview {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFovY = 40 * kPi / 180;
// Stopping short of the pole keeps toEye() from lining up with up(), where their cross product
// would lose its direction.
constexpr double kMaxPitch = 89.5 * kPi / 180;

// Gives a + s * b, so a scale of -1 subtracts.
Vector add(const Vector& a, const Vector& b, double s = 1) { return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]}; }
Vector cross(const Vector& a, const Vector& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vector normalised(const Vector& v) {
    const double l = std::sqrt(dot(v, v));
    // A zero vector comes back unchanged instead of as NaN.
    return l > 0 ? Vector{v[0] / l, v[1] / l, v[2] / l} : v;
}

} // namespace

Vector Camera::up() const { return zUp_ ? Vector{0, 0, 1} : Vector{0, 1, 0}; }

Vector Camera::toEye() const {
    // Yaw 0 looks at the front: from +Z with Y up, from -Y with Z up.
    const Vector front = zUp_ ? Vector{0, -1, 0} : Vector{0, 0, 1};
    const Vector side{1, 0, 0};
    // Scaling the level part by the cosine and the up part by the sine keeps the length at 1: yaw
    // 0 and pitch 30 degrees with Y up give {0, 0.5, 0.866}.
    const double c = std::cos(pitch_);
    Vector v = add(Vector{0, 0, 0}, front, c * std::cos(yaw_));
    v = add(v, side, c * std::sin(yaw_));
    return add(v, up(), std::sin(pitch_));
}

Vector Camera::right() const { return normalised(cross(up(), toEye())); }

Vector Camera::eye() const { return add(target_, toEye(), distance_); }

void Camera::fit(const Bounds& bounds) {
    if (bounds.empty) return;
    // VRML has Y up; a model much taller along Z than along Y, and no wider
    // than tall, is a CAD export with Z up.
    const double x = bounds.max[0] - bounds.min[0], y = bounds.max[1] - bounds.min[1], z = bounds.max[2] - bounds.min[2];
    // Extents of 4, 2 and 10 choose Z up; with x at 12 the model would keep Y up.
    zUp_ = z > 1.5 * y && z >= x;
    target_ = bounds.centre();
    // The floor keeps the distance above zero for a model that is a single point.
    radius_ = std::max(bounds.radius(), 1e-6);
    // A sphere fills the view's height at radius / sin(20 degrees), about 2.92 radii; the margin
    // makes it 3.07.
    distance_ = radius_ / std::sin(kFovY / 2) * 1.05;
    yaw_ = 0.6;
    pitch_ = 0.45;
}

void Camera::view(ViewFrom from) {
    yaw_ = from == ViewFrom::Side ? kPi / 2 : 0;
    pitch_ = from == ViewFrom::Top ? kMaxPitch : 0;
}

void Camera::orbit(double dx, double dy) {
    yaw_ -= dx * 0.01;
    pitch_ = std::clamp(pitch_ + dy * 0.01, -kMaxPitch, kMaxPitch);
}

void Camera::pan(double dx, double dy, int viewHeight) {
    // World units per pixel at the target's depth: distance 10 and a height of 728 pixels give
    // about 0.01.
    const double perPixel = 2 * distance_ * std::tan(kFovY / 2) / std::max(1, viewHeight);
    const Vector r = right();
    const Vector u = normalised(cross(toEye(), r));
    target_ = add(add(target_, r, -dx * perPixel), u, dy * perPixel);
}

void Camera::zoom(double factor, double x, double y, double aspect) {
    // The point under the pointer on the plane through the target stays put.
    const double halfH = distance_ * std::tan(kFovY / 2);
    const Vector r = right();
    const Vector u = normalised(cross(toEye(), r));
    const Vector under = add(add(target_, r, x * halfH * aspect), u, y * halfH);
    // Scales the target's offset from that point, so a factor of 0.5 brings the target halfway to
    // it.
    target_ = add(under, add(target_, under, -1), factor);
    distance_ = std::max(distance_ * factor, radius_ * 1e-4);
}

Matrix Camera::viewMatrix() const {
    const Vector e = eye();
    const Vector f = normalised(add(target_, e, -1)); // forward
    const Vector s = normalised(cross(f, up()));
    const Vector u = cross(s, f);
    // Column-major, so s, u and -f form the rows of the rotation, and the last four values move
    // the eye to the origin.
    return {static_cast<float>(s[0]), static_cast<float>(u[0]), static_cast<float>(-f[0]), 0,
            static_cast<float>(s[1]), static_cast<float>(u[1]), static_cast<float>(-f[1]), 0,
            static_cast<float>(s[2]), static_cast<float>(u[2]), static_cast<float>(-f[2]), 0,
            static_cast<float>(-dot(s, e)), static_cast<float>(-dot(u, e)), static_cast<float>(dot(f, e)), 1};
}

Matrix Camera::projection(double aspect) const {
    // Within two radii of the target the difference drops to zero or below, and the fraction of
    // the distance keeps the near plane in front of the eye. Just after fit the planes lie at
    // about 1.07 and 5.07 radii.
    const double nearPlane = std::max(distance_ - 2 * radius_, distance_ * 1e-3);
    const double farPlane = distance_ + 2 * radius_;
    const double f = 1 / std::tan(kFovY / 2);
    return {static_cast<float>(f / aspect), 0, 0, 0, 0, static_cast<float>(f), 0, 0, 0, 0,
            static_cast<float>((farPlane + nearPlane) / (nearPlane - farPlane)), -1, 0, 0,
            static_cast<float>(2 * farPlane * nearPlane / (nearPlane - farPlane)), 0};
}

} // namespace wrml::preview
