/*
 * Checks the arithmetic of vectors and colours, the defaults of a camera and a light, and the
 * rules by which a light manager hands out, replaces and counts lights. The vector, colour, light
 * and manager tests build their own objects, while one camera test asks the shared player for its
 * active camera. Refused requests are checked from two sides: the text logged to stdout, captured
 * around the call, and the state afterwards, which must be unchanged. The expected log texts and
 * toString results are spelled out, so rewording a message means changing it here too.
 */
#include "EnginePlayer.h"
#include "Logger.h"
#include "Settings.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/LightManager.h"
#include "base/Vector3.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Vector3Test, ArithmeticMakesNewVectors) {
    Vector3 zero;
    EXPECT_EQ(zero.x, 0.0);
    Vector3 a(3, 4, 12);
    // 3, 4, 12 gives a whole length: 9 + 16 + 144 = 169, whose root is 13.
    EXPECT_DOUBLE_EQ(a.length(), 13.0);
    Vector3 unit = a.normalize();
    EXPECT_DOUBLE_EQ(unit.x, 3.0 / 13.0);
    EXPECT_DOUBLE_EQ(unit.length(), 1.0);
    EXPECT_EQ(a.x, 3.0);
    Vector3 sum = a + Vector3(1, 1, 1);
    Vector3 difference = a - Vector3(1, 1, 1);
    Vector3 scaled = a * 2.0;
    Vector3 divided = a / 2.0;
    EXPECT_EQ(sum.z, 13.0);
    EXPECT_EQ(difference.y, 3.0);
    EXPECT_EQ(scaled.x, 6.0);
    EXPECT_EQ(divided.y, 2.0);
    // A zero vector has no direction: normalizing it yields a non-finite x instead of zeros, so
    // callers must rule out zero length themselves.
    EXPECT_FALSE(std::isfinite(Vector3().normalize().x));
}

TEST(ColorTest, DefaultIsOpaqueWhiteAndComponentsAreNotClamped) {
    Color white;
    EXPECT_EQ(white.r, 1.0);
    EXPECT_EQ(white.a, 1.0);
    Color bright(2.0, -1.0, 0.5, 0.25);
    EXPECT_EQ(bright.r, 2.0);
    EXPECT_EQ(bright.g, -1.0);
    EXPECT_EQ(bright.a, 0.25);
}

TEST(CameraTest, DefaultsAndDirection) {
    test::SettingsGuard settings;
    // The aspect ratio follows the canvas, so the size is set before the camera is made: 800 / 400
    // = 2.
    Settings::demo.graphics.setCanvasDimensions(800, 400);
    Camera camera;
    EXPECT_EQ(camera.getName(), "Default");
    EXPECT_DOUBLE_EQ(camera.getAspectRatio(), 2.0);
    EXPECT_DOUBLE_EQ(camera.getHorizontalFov(), M_PI / 4.0);
    EXPECT_EQ(camera.getClipPlaneNear(), 0.1);
    EXPECT_EQ(camera.getClipPlaneFar(), 1000.0);
    Vector3 look = camera.getLookAt() - camera.getPosition();
    EXPECT_EQ(look.x, 0.0);
    EXPECT_EQ(look.z, -2.0);
    EXPECT_EQ(camera.getUp().y, 1.0);
    // The direction is relative to the position: (0, 0, 2) + (1, 0, 0) puts the look-at point at
    // (1, 0, 2), replacing the origin it had before.
    camera.setDirection(1, 0, 0);
    EXPECT_EQ(camera.getLookAt().x, 1.0);
    EXPECT_EQ(camera.getLookAt().z, 2.0);
    EXPECT_EQ(camera.toString(),
              "name: Default, position: x:0, y:0, z:2, lookAt: x:1, y:0, z:2, up: x:0, y:1, z:0, aspectRatio: 2, clipPlane: 0.1 - 1000");
}

TEST(CameraTest, PlayerStartsWithItsDefaultCameraActive) {
    Camera* camera = EnginePlayer::getInstance().getActiveCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getName(), "Default");
}

TEST(LightTest, OnlySpotLightsCastShadows) {
    test::SettingsGuard settings;
    Light light;
    light.setName("lamp");
    light.setType(LightType::POINT);
    testing::internal::CaptureStdout();
    // The request is dropped, not stored for later: the flag still reads false, and the warning
    // itself prints shadows: 0.
    light.setGenerateShadowMap(true);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(light.getGenerateShadowMap());
    EXPECT_NE(log.find("WARNING:\nShadow maps can't be generated from this type of light! name: lamp, type: POINT, shadows: 0"),
              std::string::npos)
        << log;
    light.setType(LightType::SPOT);
    light.setGenerateShadowMap(true);
    EXPECT_TRUE(light.getGenerateShadowMap());
}

TEST(LightTest, ARefusedShadowRequestIsSaidOnceUntilTheLightChanges) {
    test::SettingsGuard settings;
    Light light;
    light.setType(LightType::POINT);
    // Makes one request and counts the warnings from that call alone, since each call starts and
    // ends its own capture.
    auto warnings = [&light]() {
        testing::internal::CaptureStdout();
        light.setGenerateShadowMap(true);
        return test::logHeaders(testing::internal::GetCapturedStdout(), "WARNING").size();
    };
    // A light definition asks every frame.
    EXPECT_EQ(warnings(), 1u);
    EXPECT_EQ(warnings(), 0u);
    // A directional light is refused as well, but the change of type makes the refusal worth
    // saying once more.
    light.setType(LightType::DIRECTIONAL);
    EXPECT_EQ(warnings(), 1u);
    EXPECT_EQ(warnings(), 0u);
    EXPECT_FALSE(light.getGenerateShadowMap());
}

TEST(LightTest, ToStringListsEveryField) {
    Light light;
    light.setName("sun");
    light.setPosition(1, 2, 3);
    light.setDirection(0, -1, 0);
    light.setAmbient(0.5, 0.25, 0, 1);
    EXPECT_EQ(light.toString(),
              "name: sun, type: DIRECTIONAL, shadows: 0, position: x:1, y:2, z:3, direction: x:0, y:-1, z:0, ambient: r:0.5, g:0.25, "
              "b:0, a:1, diffuse: r:1, g:1, b:1, a:1, specular: r:1, g:1, b:1, a:1");
    // A type with no known name still prints, as UNKNOWN.
    light.setType(static_cast<LightType>(7));
    EXPECT_NE(light.toString().find("type: UNKNOWN"), std::string::npos);
}

TEST(LightManagerTest, LightsComeIntoBeingInIndexOrder) {
    test::SettingsGuard settings;
    LightManager manager;
    Light* first = manager.getLight(0);
    manager.getLight(1);
    manager.getLight(2);
    testing::internal::CaptureStdout();
    // Asking for the index equal to the count creates a light. With three lights that index is 3,
    // so 5 is out of reach: it logs an error and falls back to light 0.
    Light* fallback = manager.getLight(5);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fallback, first);
    EXPECT_NE(log.find("ERROR:\nAttempted to get light that has not been initialized. lightIndex:5, lights:3\n"), std::string::npos)
        << log;
    // Pointers handed out earlier stay valid as the list grows.
    first->setName("kept");
    // Grows the list from 3 to 40 lights. Storage that moved its elements while growing would
    // leave first dangling.
    for (unsigned i = 3; i < 40; i++) {
        manager.getLight(i);
    }
    EXPECT_EQ(first->getName(), "kept");
    EXPECT_EQ(manager.getLight(0), first);
}

TEST(LightManagerTest, GetBeyondAnEmptyListCreatesLightZero) {
    test::SettingsGuard settings;
    LightManager manager;
    testing::internal::CaptureStdout();
    // There is no light 0 to fall back on yet, so one is created and returned, whatever index was
    // asked for.
    Light* light = manager.getLight(3);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(manager.getLight(0), light);
}

TEST(LightManagerTest, SetReplacesOrAppendsButNeverLeavesAGap) {
    test::SettingsGuard settings;
    LightManager manager;
    Light named;
    named.setName("a");
    manager.setLight(0, named);
    named.setName("b");
    manager.setLight(0, named);
    EXPECT_EQ(manager.getLight(0)->getName(), "b");
    testing::internal::CaptureStdout();
    // With one light, index 3 would leave 1 and 2 unfilled, so it is refused. The count of 1 in
    // the message also shows that the second set of index 0 replaced the light and did not append.
    manager.setLight(3, named);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR:\nAttempted to set light over currently initialized lights. lightIndex:3, lights:1\n"), std::string::npos)
        << log;
    manager.setLight(1, named);
    EXPECT_EQ(manager.getLight(1)->getName(), "b");
}

TEST(LightManagerTest, ActiveCountIsCappedAndZeroWhileLightingIsOff) {
    test::SettingsGuard settings;
    LightManager manager;
    EXPECT_EQ(manager.getActiveLightCount(), 1u);
    manager.setActiveLightCount(3);
    testing::internal::CaptureStdout();
    // A count above the maximum of 4 is refused outright, not lowered to 4: the earlier 3 stays.
    manager.setActiveLightCount(5);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR:\nAttempted to set more lights than allowed. maxActiveLightCount:4, activeLightCount:5\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(manager.getActiveLightCount(), 3u);
    // Switching lighting off only masks the count; the stored 3 is back when lighting returns.
    manager.setLighting(false);
    EXPECT_EQ(manager.getActiveLightCount(), 0u);
    manager.setLighting(true);
    EXPECT_EQ(manager.getActiveLightCount(), 3u);
}

}  // namespace
