#include "geometry/transform.h"
#include "geometry/angles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wrml::scene {
namespace {

constexpr float kHalfPi = 1.57079632679f;

void expectPoint(const Affine& m, std::array<float, 3> in, std::array<float, 3> out) {
    float r[3];
    m.apply(in.data(), r);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], out[i], 1e-5) << "component " << i;
}

TEST(Transform, ComposesInTheOrderVrmlDefines) {
    const float none[4] = {0, 0, 1, 0};
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    // Rotation about a center: (2,0,0) turned 90 degrees about z around (1,0,0) is (1,1,0).
    {
        const float c[3] = {1, 0, 0}, r[4] = {0, 0, 1, kHalfPi};
        expectPoint(transformMatrix(zero, c, r, none, one), {2, 0, 0}, {1, 1, 0});
    }
    // Scale about a center: x scaled by 3 around x = 1.
    {
        const float c[3] = {1, 0, 0}, s[3] = {3, 1, 1};
        expectPoint(transformMatrix(zero, c, none, none, s), {2, 0, 0}, {4, 0, 0});
    }
    // scaleOrientation turns the scale axes: scaling "x" by 2 in a frame turned
    // 90 degrees about z stretches world y.
    {
        const float so[4] = {0, 0, 1, kHalfPi}, s[3] = {2, 1, 1};
        expectPoint(transformMatrix(zero, zero, none, so, s), {0, 1, 0}, {0, 2, 0});
        expectPoint(transformMatrix(zero, zero, none, so, s), {1, 0, 0}, {1, 0, 0});
    }
    // Scale before rotation before translation.
    {
        const float t[3] = {10, 0, 0}, r[4] = {0, 0, 1, kHalfPi}, s[3] = {2, 1, 1};
        expectPoint(transformMatrix(t, zero, r, none, s), {1, 0, 0}, {10, 2, 0});
    }
}

TEST(Transform, MirroringHasNegativeDeterminant) {
    EXPECT_LT(scaling(-1, 1, 1).determinant(), 0);
    EXPECT_GT((rotation(1, 2, 3, 0.7) * scaling(2, 3, 4)).determinant(), 0);
    EXPECT_TRUE(rotation(0, 0, 0, 1).isIdentity());
}

TEST(Transform, FacesComeOutCounterClockwiseWhereverPlaced) {
    const std::vector<std::int32_t> ccw = {0, 1, 2, 3, 4, 5}, cw = {0, 2, 1, 3, 5, 4};
    const Affine mirror = scaling(1, -1, 1), turn = rotation(0, 0, 1, 2);
    const struct {
        std::vector<std::int32_t> triangles;
        bool clockwise;
        const Affine& placed;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {ccw, false, turn, ccw}, {cw, true, turn, ccw}, {ccw, false, mirror, cw}, {cw, true, mirror, cw},
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> t = c.triangles;
        windCounterClockwise(t, c.clockwise, c.placed);
        EXPECT_EQ(t, c.expected) << "clockwise " << c.clockwise << ", mirrored " << (&c.placed == &mirror);
    }
}

} // namespace
} // namespace wrml::scene

namespace wrml::scene {
namespace {

TEST(SinCos, ExactNearTheZerosAndCloseEverywhere) {
    // The values a correctly rounded library gives where the results are
    // nearly zero, which MinGW's missed.
    const double pi = 3.141592653589793;
    EXPECT_EQ(sinCos(pi).sin, 1.2246467991473532e-16);
    EXPECT_EQ(sinCos(pi / 2).cos, 6.123233995736766e-17);
    EXPECT_EQ(sinCos(2 * pi).sin, -2.4492935982947064e-16);
    EXPECT_EQ(sinCos(-pi).sin, -1.2246467991473532e-16);
    EXPECT_EQ(sinCos(0.0).sin, 0.0);
    EXPECT_EQ(sinCos(0.0).cos, 1.0);
    // Elsewhere within a few units in the last place of the library's.
    for (double x = -20; x < 20; x += 0.001) {
        const SinCos r = sinCos(x);
        EXPECT_NEAR(r.sin, std::sin(x), 4e-16) << x;
        EXPECT_NEAR(r.cos, std::cos(x), 4e-16) << x;
    }
}

} // namespace
} // namespace wrml::scene
