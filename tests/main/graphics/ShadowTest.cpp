// The shadow camera made from a light: where it looks from and to, and the lights it refuses.
// A light straight above or below, or one without a direction, still gives a view.

#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Shadow.h"
#include "support/TestSupport.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

Light spot(double dx, double dy, double dz) {
    Light light;
    light.setType(LightType::SPOT);
    light.setGenerateShadowMap(true);
    light.setPosition(0.0, 5.0, 0.0);
    light.setDirection(dx, dy, dz);
    return light;
}

// Every element of the camera's view matrix is a number.
bool hasView(const Camera& camera) {
    Vector3 p = camera.getPosition();
    Vector3 l = camera.getLookAt();
    Vector3 u = camera.getUp();
    glm::dmat4 view = glm::lookAt(glm::dvec3(p.x, p.y, p.z), glm::dvec3(l.x, l.y, l.z), glm::dvec3(u.x, u.y, u.z));
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            if (!std::isfinite(view[c][r])) {
                return false;
            }
        }
    }
    return true;
}

TEST(ShadowTest, TheCameraLooksFromTheSpotLightAlongItsDirection) {
    test::SettingsGuard settings;
    struct Case {
        double dx, dy, dz;
        double lookX, lookY, lookZ;
    };
    const Case cases[] = {
        {1.0, -1.0, 0.0, 1.0, 4.0, 0.0},
        // Parallel to the usual up vector: another up is taken.
        {0.0, -2.0, 0.0, 0.0, 3.0, 0.0},
        {0.0, 3.0, 0.0, 0.0, 8.0, 0.0},
        // No direction at all: along -z.
        {0.0, 0.0, 0.0, 0.0, 5.0, -1.0},
    };
    Shadow shadow;
    EXPECT_EQ(shadow.getCamera()->getName(), "shadow10");
    for (const Case& c : cases) {
        shadow.setCameraFromLight(spot(c.dx, c.dy, c.dz));
        const Camera& camera = *shadow.getCamera();
        EXPECT_DOUBLE_EQ(camera.getPosition().y, 5.0);
        EXPECT_DOUBLE_EQ(camera.getLookAt().x, c.lookX) << c.dx << "," << c.dy << "," << c.dz;
        EXPECT_DOUBLE_EQ(camera.getLookAt().y, c.lookY) << c.dx << "," << c.dy << "," << c.dz;
        EXPECT_DOUBLE_EQ(camera.getLookAt().z, c.lookZ) << c.dx << "," << c.dy << "," << c.dz;
        EXPECT_TRUE(hasView(camera)) << c.dx << "," << c.dy << "," << c.dz;
    }
}

TEST(ShadowTest, RefusedLightsLeaveTheCameraAndAMissingDirectionIsSaidOnce) {
    test::SettingsGuard settings;
    Shadow shadow;
    shadow.setCameraFromLight(spot(1.0, 0.0, 0.0));
    Light point = spot(0.0, -1.0, 0.0);
    point.setType(LightType::POINT);
    Light plain;
    plain.setType(LightType::SPOT);
    std::string log = test::captureOutput([&]() {
        shadow.setCameraFromLight(point);
        shadow.setCameraFromLight(plain);
    });
    EXPECT_NE(log.find("WARNING:\nLight not defined to generate shadows. name: , type: SPOT, shadows: 0"), std::string::npos) << log;
    // A point light that generates shadows cannot be made: the type refuses the flag first.
    EXPECT_DOUBLE_EQ(shadow.getCamera()->getLookAt().x, 1.0);

    log = test::captureOutput([&]() {
        for (int frame = 0; frame < 3; frame++) {
            shadow.setCameraFromLight(spot(0.0, 0.0, 0.0));
        }
    });
    EXPECT_EQ(test::logHeaders(log, "WARNING").size(), 1u) << log;
    EXPECT_NE(log.find("Spot light has no direction, its shadow looks along -z."), std::string::npos) << log;
}

}  // namespace
