// The fly camera's maths: it starts as the camera it takes over shows, the mouse turns it (right
// turns right, down looks down, never past straight up), the keys' axes move it along its own
// axes at the wheel's speed for the frame's real duration, and nonsense input changes nothing.

#include "graphics/FlyCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Hands a scripted camera to the fly camera, feeds it mouse travel, wheel steps and key axes, and
// compares the outcome with vectors worked out by hand. Every table row builds its own camera, so
// no turn, move or speed carries over to the next. Position and look-at point are also read from
// the Camera it hands out, which must agree with its own getters. The tolerance only leaves room
// for rounding in the trigonometry.
constexpr double NEAR = 1e-9;

void expectNear(const Vector3& actual, const Vector3& expected, double tolerance = NEAR) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// At (0, 1, 5) looking down -z at a point 4 away, 50 degrees.
FlyCamera lookingDownMinusZ() {
    Camera scripted("stage");
    scripted.setPosition(0.0, 1.0, 5.0);
    // From z = 5 to z = 1 is a distance of 4, which the target must keep while the view turns.
    scripted.setLookAt(0.0, 1.0, 1.0);
    scripted.setHorizontalFov(50.0 * M_PI / 180.0);
    FlyCamera fly;
    fly.startFrom(scripted);
    return fly;
}

TEST(FlyCameraTest, StartsWithTheViewOfTheCameraItTakesOver) {
    Camera scripted("stage");
    scripted.setPosition(3.0, 2.0, -1.0);
    scripted.setLookAt(0.0, 1.4, 0.0);
    scripted.setHorizontalFov(0.9);
    scripted.setClipPlaneNear(0.1);
    scripted.setClipPlaneFar(100.0);
    scripted.setAspectRatio(2.0);
    FlyCamera fly;
    // Changed before the takeover, so that the last check can tell a kept speed from a reset one:
    // with the wheel test's numbers, 2 * 1.25^3 = 3.90625.
    fly.changeSpeed(3.0);
    fly.startFrom(scripted);

    const Camera& view = fly.getCamera();
    expectNear(view.getPosition(), scripted.getPosition());
    // The look-at point is (-3, -0.6, 1) away, off every axis, so heading, tilt and distance must
    // all be taken over to hit it again.
    expectNear(view.getLookAt(), scripted.getLookAt());
    expectNear(fly.getTarget(), scripted.getLookAt());
    expectNear(view.getUp(), Vector3(0.0, 1.0, 0.0));
    EXPECT_DOUBLE_EQ(view.getHorizontalFov(), 0.9);
    EXPECT_DOUBLE_EQ(view.getAspectRatio(), 2.0);
    EXPECT_DOUBLE_EQ(view.getClipPlaneNear(), 0.1);
    EXPECT_DOUBLE_EQ(view.getClipPlaneFar(), 100.0);
    EXPECT_DOUBLE_EQ(fly.getSpeed(), FlyCamera::START_SPEED * std::pow(FlyCamera::SPEED_STEP, 3.0)) << "the speed stays";
}

TEST(FlyCameraTest, MouseTravelTurnsTheView) {
    // Tilt ends at 89 degrees: -2000 pixels would be 400 degrees up, but the view stops at height
    // sin 89 and keeps cos 89, about 0.017, along -z, so it never becomes parallel to the up
    // vector.
    const double up89 = std::sin(89.0 * M_PI / 180.0);
    const double flat89 = std::cos(89.0 * M_PI / 180.0);
    struct Case {
        const char* what;
        double dx;
        double dy;
        Vector3 forward;
    };
    // 0.2 degrees a pixel: 450 pixels are a quarter turn.
    const Case cases[] = {
        {"no travel", 0.0, 0.0, {0.0, 0.0, -1.0}},
        {"right turns right", 450.0, 0.0, {1.0, 0.0, 0.0}},
        {"left turns left", -450.0, 0.0, {-1.0, 0.0, 0.0}},
        {"down looks down", 0.0, 225.0, {0.0, -std::sqrt(0.5), -std::sqrt(0.5)}},
        {"up stops short of straight up", 0.0, -2000.0, {0.0, up89, -flat89}},
        {"down stops short of straight down", 0.0, 2000.0, {0.0, -up89, -flat89}},
        {"a whole turn comes back", 1800.0, 0.0, {0.0, 0.0, -1.0}},
        {"NaN is no travel", std::numeric_limits<double>::quiet_NaN(), 5.0, {0.0, 0.0, -1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlyCamera fly = lookingDownMinusZ();
        // NaN in one direction drops the whole call; the 5 pixels down that come with it would
        // otherwise tilt the view by 1 degree.
        fly.look(c.dx, c.dy);
        expectNear(fly.getForward(), c.forward);
        expectNear(fly.getPosition(), Vector3(0.0, 1.0, 5.0));
        expectNear(fly.getTarget(), fly.getPosition() + c.forward * 4.0);
        expectNear(fly.getCamera().getLookAt(), fly.getTarget());
    }
}

TEST(FlyCameraTest, KeysMoveAlongTheViewAtTheSpeedForTheFramesDuration) {
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double turn;  // pixels right before moving
        double forward;
        double right;
        double up;
        double seconds;
        double wheel;
        Vector3 moved;
    };
    // The way is axis * speed * seconds: 2 * 0.5 = 1 at the start speed, 2 * 1.25 * 0.5 = 1.25
    // after one wheel step. A quarter turn right makes +x forward and +z right.
    const Case cases[] = {
        {"forward, half a second at 2 a second", 0.0, 1.0, 0.0, 0.0, 0.5, 0.0, {0.0, 0.0, -1.0}},
        {"back", 0.0, -1.0, 0.0, 0.0, 0.5, 0.0, {0.0, 0.0, 1.0}},
        {"right", 0.0, 0.0, 1.0, 0.0, 0.5, 0.0, {1.0, 0.0, 0.0}},
        {"up along world y", 0.0, 0.0, 0.0, 1.0, 0.5, 0.0, {0.0, 1.0, 0.0}},
        {"down, a wheel step faster", 0.0, 0.0, 0.0, -1.0, 0.5, 1.0, {0.0, -1.25, 0.0}},
        {"forward after a quarter turn right", 450.0, 1.0, 0.0, 0.0, 0.5, 0.0, {1.0, 0.0, 0.0}},
        {"right after a quarter turn right", 450.0, 0.0, 1.0, 0.0, 0.5, 0.0, {0.0, 0.0, 1.0}},
        {"twice the time, twice the way", 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, {0.0, 0.0, -2.0}},
        {"no time, no way", 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, {0.0, 0.0, 0.0}},
        {"endless time is ignored", 0.0, 1.0, 0.0, 0.0, infinity, 0.0, {0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlyCamera fly = lookingDownMinusZ();
        fly.look(c.turn, 0.0);
        fly.changeSpeed(c.wheel);
        const Vector3 forward = fly.getForward();
        fly.move(c.forward, c.right, c.up, c.seconds);
        expectNear(fly.getPosition(), Vector3(0.0, 1.0, 5.0) + c.moved);
        // Moving does not turn.
        expectNear(fly.getForward(), forward);
        expectNear(fly.getCamera().getPosition(), fly.getPosition());
    }
}

TEST(FlyCameraTest, WheelStepsSetTheSpeedWithinItsBounds) {
    struct Case {
        double steps;
        double speed;
    };
    // Each step multiplies by 1.25 and a negative one divides: 2 * 1.25 * 1.25 = 3.125, 2 / 1.25 =
    // 1.6. A hundred steps either way end at the bound, and NaN leaves the speed alone.
    const Case cases[] = {{0.0, 2.0}, {1.0, 2.5}, {-1.0, 1.6}, {2.0, 3.125}, {100.0, FlyCamera::MAX_SPEED},
                          {-100.0, FlyCamera::MIN_SPEED}, {std::numeric_limits<double>::quiet_NaN(), 2.0}};
    for (const Case& c : cases) {
        FlyCamera fly = lookingDownMinusZ();
        fly.changeSpeed(c.steps);
        EXPECT_NEAR(fly.getSpeed(), c.speed, 1e-12) << c.steps << " steps";
    }
}

}  // namespace
