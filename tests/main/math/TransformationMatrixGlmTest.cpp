/*
 * Sends known points through the projection, view and model matrices and compares where they land.
 * The mode selects which matrix an edit changes, edits multiply onto it, and the 2D and 3D set-ups
 * replace the matrices and leave model mode selected. Push and pop save and bring back matrices
 * and mode together, on a stack shared by all objects, so a test has to pop what it pushed.
 * Lighting, settings and the active camera are shared state too, and are put into a known state
 * before a set-up that depends on them or changes them.
 */
#include "EnginePlayer.h"
#include "Logger.h"
#include "Settings.h"
#include "graphics/Camera.h"
#include "graphics/LightManager.h"
#include "math/TransformationMatrixGlm.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using Vec4 = std::array<double, 4>;

// A column-major 4x4 float matrix applied to (x, y, z, 1), divided by w.
Vec4 apply(const float* m, double x, double y, double z) {
    // Column-major storage puts the translation in elements 12 to 14, hence the step of 4 between
    // the terms of a row.
    Vec4 out{};
    for (int row = 0; row < 4; row++) {
        out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    }
    // The fourth value is w as it was before the division. The point must not give w = 0, as the
    // camera's own position does in a perspective projection.
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3], out[3]};
}

// Compares x, y and z and leaves w out. The tolerance covers the rounding to float of the matrices
// handed out.
void expectPoint(const Vec4& actual, double x, double y, double z) {
    EXPECT_NEAR(actual[0], x, 1e-5);
    EXPECT_NEAR(actual[1], y, 1e-5);
    EXPECT_NEAR(actual[2], z, 1e-5);
}

void expectIdentity(const float* m) {
    for (int i = 0; i < 16; i++) {
        // The diagonal elements are 0, 5, 10 and 15, the multiples of 5.
        EXPECT_FLOAT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
    }
}

class TransformationMatrixGlmTest : public ::testing::Test {
protected:
    // The stack size is asked of the class, not of an object, so a push left over here would still
    // be there for the next test.
    void TearDown() override { EXPECT_EQ(TransformationMatrixGlm::getStackSize(), 0u); }

    test::SettingsGuard settings;
    TransformationMatrixGlm matrix;
};

TEST_F(TransformationMatrixGlmTest, StartsAsIdentityInProjectionMode) {
    expectIdentity(matrix.getMvp());
    expectIdentity(matrix.getProjectionMatrix());
    expectIdentity(matrix.getViewMatrix());
    expectIdentity(matrix.getModelMatrix());
    EXPECT_EQ(matrix.getMode(), MatrixMode::PROJECTION);
}

TEST_F(TransformationMatrixGlmTest, CanvasSetUpMapsCanvasCornersToClipCorners) {
    // Lighting is switched on first, so finding it off afterwards is the work of the canvas
    // set-up.
    LightManager::getInstance().setLighting(true);
    matrix.perspective2d(1920, 1080);
    EXPECT_EQ(matrix.getMode(), MatrixMode::MODEL);
    EXPECT_FALSE(LightManager::getInstance().getLighting());
    const float* mvp = matrix.getMvp();
    // The canvas origin is the lower left corner and y grows upwards. x becomes 2 * x / 1920 - 1,
    // so 960 lands on 0 and 1920 on 1; z = 0 stays at depth 0.
    expectPoint(apply(mvp, 0, 0, 0), -1, -1, 0);
    expectPoint(apply(mvp, 1920, 1080, 0), 1, 1, 0);
    expectPoint(apply(mvp, 960, 540, 0), 0, 0, 0);
    expectPoint(apply(mvp, 1920, 0, 0), 1, -1, 0);
}

TEST_F(TransformationMatrixGlmTest, DefaultCanvasSetUpUsesTheCanvasSettings) {
    // A size other than the 1920 x 1080 used above; the call without arguments has to look it up
    // in the settings.
    Settings::demo.graphics.setCanvasDimensions(640, 480);
    matrix.perspective2d();
    expectPoint(apply(matrix.getMvp(), 640, 480, 0), 1, 1, 0);
    expectPoint(apply(matrix.getMvp(), 320, 240, 0), 0, 0, 0);
}

// One vertex turned about one axis. An axis other than 'x' or 'y' is taken as z by the test.
struct RotationCase {
    const char* name;
    char axis;
    double degrees;
    std::array<double, 3> vertex;
    std::array<double, 3> expected;
};

// GoogleTest finds this by its name and prints the case's name in failures; without it, it would
// fall back to dumping the bytes of the struct.
void PrintTo(const RotationCase& c, std::ostream* out) {
    *out << c.name;
}

// Joins the fixture with the parameter interface, so the tests have a fresh matrix and GetParam()
// and the stack check still runs at the end.
class RotationTest : public TransformationMatrixGlmTest, public ::testing::WithParamInterface<RotationCase> {};

// This is the opposite of the usual right-handed turn: 90 degrees about z takes (1, 0, 0) to (0,
// -1, 0), and a negative angle turns counterclockwise, so -45 gives (0.707, 0.707, 0).
TEST_P(RotationTest, TurnsClockwiseSeenFromThePositiveEndOfTheAxis) {
    const RotationCase& c = GetParam();
    matrix.setModelMode();
    if (c.axis == 'x') {
        matrix.rotateX(c.degrees);
    } else if (c.axis == 'y') {
        matrix.rotateY(c.degrees);
    } else {
        matrix.rotateZ(c.degrees);
    }
    expectPoint(apply(matrix.getModelMatrix(), c.vertex[0], c.vertex[1], c.vertex[2]), c.expected[0], c.expected[1], c.expected[2]);
}

// GoogleTest allows letters, digits and underscores in these names, hence ZMinus45 rather than a
// minus sign.
INSTANTIATE_TEST_SUITE_P(Axes, RotationTest,
                         ::testing::Values(RotationCase{"Z90", 'z', 90, {1, 0, 0}, {0, -1, 0}},
                                           RotationCase{"Z180", 'z', 180, {1, 2, 0}, {-1, -2, 0}},
                                           RotationCase{"X90", 'x', 90, {0, 1, 0}, {0, 0, -1}},
                                           RotationCase{"Y90", 'y', 90, {1, 0, 0}, {0, 0, 1}},
                                           RotationCase{"ZMinus45", 'z', -45, {1, 0, 0}, {M_SQRT1_2, M_SQRT1_2, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformationMatrixGlmTest, QuaternionRotatesTheWayTheQuaternionDoes) {
    // 90 degrees about +z: (1, 0, 0) goes to (0, 1, 0).
    matrix.setModelMode();
    // The scalar part comes first. Read as x, y, z, w, the same numbers would turn about x and
    // leave (1, 0, 0) where it is. The turn is counterclockwise, the other way round from
    // rotateZ(90).
    matrix.rotateQuaternion(M_SQRT1_2, 0, 0, M_SQRT1_2);
    expectPoint(apply(matrix.getModelMatrix(), 1, 0, 0), 0, 1, 0);
}

TEST_F(TransformationMatrixGlmTest, LastOperationGivenIsAppliedFirst) {
    matrix.setModelMode();
    matrix.translate(1, 2, 3);
    matrix.scale(2, 2, 2);
    // The scale acts first: 1 * 2 = 2 on each axis, then the shift gives (3, 4, 5). The other
    // order would give (4, 6, 8).
    expectPoint(apply(matrix.getModelMatrix(), 1, 1, 1), 3, 4, 5);
}

TEST_F(TransformationMatrixGlmTest, PushAndPopNestAndRestoreExactly) {
    matrix.setModelMode();
    matrix.push();
    matrix.translate(1, 0, 0);
    matrix.push();
    matrix.translate(0, 1, 0);
    // Leaves model mode on purpose, so that the mode found after the pop must have come from the
    // stack.
    matrix.setViewMode();
    matrix.pop();
    EXPECT_EQ(matrix.getMode(), MatrixMode::MODEL);
    // The inner pop takes back the step along y and keeps the step along x made before the second
    // push.
    expectPoint(apply(matrix.getModelMatrix(), 0, 0, 0), 1, 0, 0);
    matrix.pop();
    expectIdentity(matrix.getModelMatrix());
    // Edits after a pop still reach the restored object's own matrices.
    matrix.translate(0, 0, 5);
    expectPoint(apply(matrix.getModelMatrix(), 0, 0, 0), 0, 0, 5);
}

TEST_F(TransformationMatrixGlmTest, PopOnAnEmptyStackIsALoggedErrorThatChangesNothing) {
    matrix.setModelMode();
    // Gives the matrix something to lose: a pop that reset it to identity would move the point
    // back to 0.
    matrix.translate(4, 0, 0);
    testing::internal::CaptureStdout();
    matrix.pop();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR:\nAttempting to pop empty matrix stack\n"), std::string::npos) << log;
    expectPoint(apply(matrix.getModelMatrix(), 0, 0, 0), 4, 0, 0);
    EXPECT_EQ(matrix.getMode(), MatrixMode::MODEL);
}

TEST_F(TransformationMatrixGlmTest, UnknownModeIsLoggedAndEditsStayOnTheSelectedMatrix) {
    // View is neither the starting mode nor the one the set-ups select, so an edit that lands
    // there shows that the selection was kept and not replaced by a default.
    matrix.setViewMode();
    testing::internal::CaptureStdout();
    // 3 is not a known mode; the cast is needed to get it past the enum type.
    matrix.setMode(static_cast<MatrixMode>(3));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR:\nUnknown matrix mode: 3\n"), std::string::npos) << log;
    matrix.translate(0, 7, 0);
    expectPoint(apply(matrix.getViewMatrix(), 0, 0, 0), 0, 7, 0);
    expectIdentity(matrix.getModelMatrix());
}

TEST_F(TransformationMatrixGlmTest, ShadowMvpIsTheMvp) {
    matrix.perspective2d(100, 50);
    matrix.translate(3, 4, 0);
    std::array<float, 16> mvp;
    // Copied before the shadow matrix is asked for. If both calls handed out the same storage,
    // comparing the two pointers would compare the values with themselves.
    std::copy(matrix.getMvp(), matrix.getMvp() + 16, mvp.begin());
    const float* shadow = matrix.getShadowMvp();
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(shadow[i], mvp[i]);
    }
}

TEST_F(TransformationMatrixGlmTest, SetAndGetMatrixAreColumnMajor) {
    matrix.setModelMode();
    double values[16];
    for (int i = 0; i < 16; i++) {
        // All values differ, so a transposed matrix would show: element 1 is 1.5 and element 4 is
        // 4.5. Halves of this size are exact in float, so the model matrix loses nothing.
        values[i] = i + 0.5;
    }
    matrix.setMatrix4(values);
    const double* current = matrix.getMatrix4();
    const float* model = matrix.getModelMatrix();
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(current[i], values[i]);
        EXPECT_FLOAT_EQ(model[i], static_cast<float>(values[i]));
    }
    matrix.loadIdentity();
    expectIdentity(matrix.getModelMatrix());
}

TEST_F(TransformationMatrixGlmTest, NormalMatrixIsTheInverseTransposeOfModelView) {
    matrix.setViewMode();
    // A translation in the view must not reach the normal matrix, which is made from the upper 3x3
    // part alone. Inverting the scale 2, 4, 8 gives 0.5, 0.25, 0.125.
    matrix.translate(10, 20, 30);
    matrix.setModelMode();
    matrix.scale(2, 4, 8);
    const float* normal = matrix.getNormalMatrix();
    const float expected[9] = {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f};
    for (int i = 0; i < 9; i++) {
        EXPECT_FLOAT_EQ(normal[i], expected[i]) << "element " << i;
    }
}

TEST_F(TransformationMatrixGlmTest, MatricesKeepDoublePrecisionUntilHandedOut) {
    // A step far below float resolution at this magnitude survives in the double matrix.
    matrix.setModelMode();
    // Near 1e8 neighbouring floats are 8 apart, so adding 0.001 would change nothing; doubles
    // there are about 1.5e-8 apart. Element 12 is the x translation.
    matrix.translate(1e8, 0, 0);
    matrix.translate(1e-3, 0, 0);
    EXPECT_DOUBLE_EQ(matrix.getMatrix4()[12], 1e8 + 1e-3);
}

TEST_F(TransformationMatrixGlmTest, HandedOutMatricesFollowEveryEditAndPop) {
    // Each edit is checked after the matrices were handed out once, so a copy kept from
    // before the edit would show.
    matrix.perspective2d(100.0, 50.0);
    // Copies all 73 values out, because the pointers may refer to storage that a later edit
    // overwrites. Reading everything also means that each matrix has been handed out before the
    // next edit.
    auto read = [this]() {
        std::vector<float> all(matrix.getMvp(), matrix.getMvp() + 16);
        all.insert(all.end(), matrix.getModelMatrix(), matrix.getModelMatrix() + 16);
        all.insert(all.end(), matrix.getViewMatrix(), matrix.getViewMatrix() + 16);
        all.insert(all.end(), matrix.getProjectionMatrix(), matrix.getProjectionMatrix() + 16);
        all.insert(all.end(), matrix.getNormalMatrix(), matrix.getNormalMatrix() + 9);
        return all;
    };
    std::vector<float> canvas = read();
    expectPoint(apply(matrix.getMvp(), 50.0, 25.0, 0.0), 0.0, 0.0, 0.0);
    matrix.push();
    // The order matters: an entry has to change at least one matrix as the entry before left it.
    // The identity, for example, comes after model edits it can undo. Entries that switch mode go
    // back to model mode, so the following ones edit the model matrix.
    std::vector<std::function<void()>> edits = {
        [this]() { matrix.translate(10.0, 0.0, 0.0); },
        [this]() { matrix.scale(2.0, 3.0, 1.0); },
        [this]() { matrix.rotateZ(30.0); },
        [this]() { matrix.rotateX(20.0); },
        [this]() { matrix.rotateY(20.0); },
        [this]() { matrix.setViewMode(); matrix.translate(0.0, 1.0, 0.0); matrix.setModelMode(); },
        [this]() { matrix.loadIdentity(); },
        [this]() { matrix.setProjectionMode(); matrix.scale(0.5, 1.0, 1.0); matrix.setModelMode(); },
        [this]() { matrix.perspective2d(200.0, 100.0); },
        [this]() { matrix.perspective3d(); },
    };
    std::vector<float> before = read();
    for (size_t i = 0; i < edits.size(); i++) {
        edits[i]();
        std::vector<float> after = read();
        EXPECT_NE(after, before) << "edit " << i;
        // Moves the reference along, so each edit is compared with the state right before it and
        // not with the start.
        before = after;
    }
    // One pop has to take back all ten edits, those to the view and projection included.
    matrix.pop();
    EXPECT_EQ(read(), canvas);
    matrix.translate(10.0, 0.0, 0.0);
    // The shift of 10 takes x = 40 to 50, the middle of the 100 wide canvas. A kept older mvp
    // would put it at -0.2.
    expectPoint(apply(matrix.getMvp(), 40.0, 25.0, 0.0), 0.0, 0.0, 0.0);
}

TEST_F(TransformationMatrixGlmTest, CopiesEditTheirOwnMatrices) {
    matrix.setModelMode();
    // The selected mode is copied along, so the copy's edit goes to a model matrix. An object that
    // kept a pointer to its selected matrix and copied it as it is would edit the source here.
    TransformationMatrixGlm copy(matrix);
    copy.translate(1, 0, 0);
    expectIdentity(matrix.getModelMatrix());
    TransformationMatrixGlm assigned;
    // Assignment is checked apart from the copy constructor because it replaces the state of an
    // object that already exists.
    assigned = matrix;
    assigned.translate(0, 1, 0);
    expectIdentity(matrix.getModelMatrix());
    expectPoint(apply(assigned.getModelMatrix(), 0, 0, 0), 0, 1, 0);
}

TEST_F(TransformationMatrixGlmTest, ThreeDimensionalSetUpFollowsTheActiveCamera) {
    EnginePlayer& player = EnginePlayer::getInstance();
    Camera camera("test");
    camera.setAspectRatio(16.0 / 9.0);
    camera.setPosition(0, 0, 2);
    camera.setLookAt(0, 0, 0);
    // The player is shared by the whole program while the camera is local to this test, so the
    // earlier camera is remembered and put back.
    Camera* previous = player.getActiveCamera();
    player.setActiveCamera(camera);
    // Switched off first, so finding it on afterwards is the work of the 3D set-up.
    LightManager::getInstance().setLighting(false);
    matrix.perspective3d();
    player.setActiveCamera(*previous);

    EXPECT_EQ(matrix.getMode(), MatrixMode::MODEL);
    EXPECT_TRUE(LightManager::getInstance().getLighting());
    // gluPerspective with a 45 degree vertical angle, 16:9, clip planes 0.1 and 1000.
    const float* p = matrix.getProjectionMatrix();
    // The cotangent of half the vertical angle, 22.5 degrees, is about 2.4142. Divided by 16/9 it
    // gives about 1.3580 for the x scale, so a wider picture squeezes x.
    double f = 1.0 / std::tan(M_PI / 8.0);
    EXPECT_NEAR(p[0], f / (16.0 / 9.0), 1e-6);
    EXPECT_NEAR(p[5], f, 1e-6);
    // With near n and far f these are -(f + n) / (f - n) here and -2 * f * n / (f - n) in element
    // 14. The -1 in element 11 makes w the distance in front of the camera.
    EXPECT_NEAR(p[10], -1000.1 / 999.9, 1e-6);
    EXPECT_FLOAT_EQ(p[11], -1.0f);
    EXPECT_NEAR(p[14], -200.0 / 999.9, 1e-6);
    EXPECT_FLOAT_EQ(p[15], 0.0f);
    // Looking from (0, 0, 2) at the origin: the view moves the world 2 units away.
    expectPoint(apply(matrix.getViewMatrix(), 0, 0, 0), 0, 0, -2);
    // The origin lands in the middle of the screen at depth (1000.1 * 2 - 200) / 999.9 / 2.
    expectPoint(apply(matrix.getMvp(), 0, 0, 0), 0, 0, (1000.1 * 2.0 - 200.0) / 999.9 / 2.0);
    // A camera looking along +x from the origin sees (5, 0, 0) straight ahead.
    camera.setPosition(0, 0, 0);
    // Sets the direction itself instead of a point to look at. View space looks along -z, so a
    // point 5 units ahead ends at z = -5.
    camera.setDirection(1, 0, 0);
    player.setActiveCamera(camera);
    matrix.perspective3d();
    player.setActiveCamera(*previous);
    expectPoint(apply(matrix.getViewMatrix(), 5, 0, 0), 0, 0, -5);
}

TEST(TransformationMatrixTest, InstanceIsTheGlmImplementation) {
    // The cast is made on a pointer, so another implementation gives null and a failed check; a
    // cast to a reference would throw instead.
    EXPECT_NE(dynamic_cast<TransformationMatrixGlm*>(&TransformationMatrix::getInstance()), nullptr);
}

}  // namespace
