/*
 * Keeps projection, view and model as double matrices and edits whichever one `current` points at.
 * An edit is followed by changed(), and the float getters rebuild their copy only when its bit in
 * `stale` is set, so repeated reads cost nothing. The standard set-ups tell the listeners, fill
 * all three matrices and leave the model mode selected. push() and pop() save and restore the
 * whole object, mode and stale bits included.
 */
#include "math/TransformationMatrixGlm.h"

#include "Logger.h"
#include "Settings.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

// Static, because its elements are of this same class: the saved states belong to no single
// object.
std::vector<TransformationMatrixGlm> TransformationMatrixGlm::matrixStack;

TransformationMatrixGlm::TransformationMatrixGlm() : current(&projection) {}

// `current` points into its own object, so it is never copied. A plain member copy would leave the
// new object editing the matrices of the old one; selectCurrent() aims it at the matching matrix
// here instead.
TransformationMatrixGlm::TransformationMatrixGlm(const TransformationMatrixGlm& other)
    : mvp(other.mvp), current(&projection), projection(other.projection), view(other.view), model(other.model),
      projectionFloat(other.projectionFloat), viewFloat(other.viewFloat), modelFloat(other.modelFloat), normal(other.normal),
      mode(other.mode), stale(other.stale) {
    selectCurrent();
}

TransformationMatrixGlm& TransformationMatrixGlm::operator=(const TransformationMatrixGlm& other) {
    if (this != &other) {
        mvp = other.mvp;
        projection = other.projection;
        view = other.view;
        model = other.model;
        projectionFloat = other.projectionFloat;
        viewFloat = other.viewFloat;
        modelFloat = other.modelFloat;
        normal = other.normal;
        mode = other.mode;
        stale = other.stale;
        selectCurrent();
    }
    return *this;
}

void TransformationMatrixGlm::selectCurrent() {
    switch (mode) {
    case MatrixMode::PROJECTION:
        current = &projection;
        break;
    case MatrixMode::VIEW:
        current = &view;
        break;
    case MatrixMode::MODEL:
        current = &model;
        break;
    }
}

// An unknown value leaves the earlier mode and `current` in place. The range check relies on
// PROJECTION being the lowest enumerator and MODEL the highest.
void TransformationMatrixGlm::setMode(MatrixMode newMode) {
    int value = static_cast<int>(newMode);
    if (value < static_cast<int>(MatrixMode::PROJECTION) || value > static_cast<int>(MatrixMode::MODEL)) {
        LOG_ERROR("Unknown matrix mode: %d", value);
        return;
    }
    mode = newMode;
    selectCurrent();
}

void TransformationMatrixGlm::loadIdentity() {
    *current = glm::dmat4(1.0);
    changed();
}

void TransformationMatrixGlm::setMatrix4(const double* matrix) {
    *current = glm::make_mat4(matrix);
    changed();
}

// Points at the live matrix rather than a copy, so later edits in the same mode show through it.
const double* TransformationMatrixGlm::getMatrix4() {
    return glm::value_ptr(*current);
}

// Edits multiply on the right, so the last one called acts on a vertex first. After translate(10,
// 0, 0) and then scale(2, 2, 2), the point (1, 0, 0) lands at (12, 0, 0); in the opposite order it
// would land at (22, 0, 0).
void TransformationMatrixGlm::translate(double x, double y, double z) {
    *current = glm::translate(*current, glm::dvec3(x, y, z));
    changed();
}

void TransformationMatrixGlm::scale(double x, double y, double z) {
    *current = glm::scale(*current, glm::dvec3(x, y, z));
    changed();
}

void TransformationMatrixGlm::rotateQuaternion(double w, double x, double y, double z) {
    glm::quat rotation(static_cast<float>(w), static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    glm::vec3 angles = glm::eulerAngles(rotation) * 57.29578f;
    // The factor above turned radians into degrees. The minus signs cancel the negative axes of
    // the rotate methods: rotateX(-30) is a turn of +30 degrees about +X.
    rotateX(-angles.x);
    rotateY(-angles.y);
    rotateZ(-angles.z);
}

void TransformationMatrixGlm::rotateX(double degrees) {
    *current = glm::rotate(*current, glm::radians(degrees), glm::dvec3(-1.0, 0.0, 0.0));
    changed();
}

void TransformationMatrixGlm::rotateY(double degrees) {
    *current = glm::rotate(*current, glm::radians(degrees), glm::dvec3(0.0, -1.0, 0.0));
    changed();
}

// With the axis at -Z, rotateZ(90) takes (1, 0, 0) to (0, -1, 0).
void TransformationMatrixGlm::rotateZ(double degrees) {
    *current = glm::rotate(*current, glm::radians(degrees), glm::dvec3(0.0, 0.0, -1.0));
    changed();
}

void TransformationMatrixGlm::perspective2d() {
    perspective2d(Settings::demo.graphics.canvasWidth, Settings::demo.graphics.canvasHeight);
}

void TransformationMatrixGlm::perspective2d(double width, double height) {
    tellPerspectiveListeners(false);

    setMode(MatrixMode::PROJECTION);
    // Maps the canvas to -1..1: with a width of 1920, x = 0 becomes -1, 960 becomes 0 and 1920
    // becomes 1.
    projection = glm::orthoRH_NO(0.0, width, 0.0, height, -1.0, 1.0);
    changed();
    setMode(MatrixMode::VIEW);
    loadIdentity();
    setMode(MatrixMode::MODEL);
    loadIdentity();
}

void TransformationMatrixGlm::perspective3d() {
    CameraView camera;
    if (!cameraSource() || !cameraSource()(camera)) {
        // A reader that answered false may have filled in part of the view, so it is reset to the
        // defaults before the canvas's aspect ratio goes in.
        camera = CameraView();
        camera.aspectRatio = Settings::demo.graphics.aspectRatio;
    }
    tellPerspectiveListeners(true);

    setMode(MatrixMode::PROJECTION);
    // The field of view is passed on unconverted, as both CameraView and GLM take it in radians.
    projection = glm::perspectiveRH_NO(camera.verticalFov, camera.aspectRatio, camera.clipPlaneNear, camera.clipPlaneFar);
    changed();
    setMode(MatrixMode::VIEW);
    const Vector3& position = camera.position;
    const Vector3& lookAt = camera.lookAt;
    const Vector3& up = camera.up;
    view = glm::lookAtRH(glm::dvec3(position.x, position.y, position.z), glm::dvec3(lookAt.x, lookAt.y, lookAt.z),
                         glm::dvec3(up.x, up.y, up.z));
    changed();
    setMode(MatrixMode::MODEL);
    loadIdentity();
}

void TransformationMatrixGlm::push() {
    matrixStack.push_back(*this);
}

void TransformationMatrixGlm::pop() {
    if (matrixStack.empty()) {
        // An unbalanced pop is a caller's bug; the matrices stay as they are.
        LOG_ERROR("Attempting to pop empty matrix stack");
        return;
    }
    *this = matrixStack.back();
    matrixStack.pop_back();
}

glm::mat4 TransformationMatrixGlm::calculateMvp() {
    // Multiplied in double and narrowed to float only at the end, which keeps precision when large
    // model and view translations cancel out. Vertices meet the model matrix first, then view,
    // then projection.
    mvp = glm::mat4(projection * view * model);
    stale &= ~MVP;
    return mvp;
}

const float* TransformationMatrixGlm::getMvp() {
    if ((stale & MVP) != 0) {
        calculateMvp();
    }
    return glm::value_ptr(mvp);
}

const float* TransformationMatrixGlm::getShadowMvp() {
    return getMvp();
}

const float* TransformationMatrixGlm::getNormalMatrix() {
    if ((stale & NORMAL) != 0) {
        glm::mat4 modelView = glm::mat4(view * model);
        // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: a
        // model scaled by (2, 1, 1) scales normals by (0.5, 1, 1). Cutting down to 3x3 drops the
        // translation, which must not affect directions.
        normal = glm::inverseTranspose(glm::mat3(modelView));
        stale &= ~NORMAL;
    }
    return glm::value_ptr(normal);
}

const float* TransformationMatrixGlm::getProjectionMatrix() {
    if ((stale & PROJECTION_FLOAT) != 0) {
        projectionFloat = glm::mat4(projection);
        stale &= ~PROJECTION_FLOAT;
    }
    return glm::value_ptr(projectionFloat);
}

const float* TransformationMatrixGlm::getModelMatrix() {
    if ((stale & MODEL_FLOAT) != 0) {
        modelFloat = glm::mat4(model);
        stale &= ~MODEL_FLOAT;
    }
    return glm::value_ptr(modelFloat);
}

const float* TransformationMatrixGlm::getViewMatrix() {
    if ((stale & VIEW_FLOAT) != 0) {
        viewFloat = glm::mat4(view);
        stale &= ~VIEW_FLOAT;
    }
    return glm::value_ptr(viewFloat);
}
