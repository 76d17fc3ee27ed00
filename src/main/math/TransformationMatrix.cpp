/*
 * Holds what is shared by the whole process around the matrix stack: the one instance, the camera
 * reader and the listeners told of each standard set-up.
 */
#include "math/TransformationMatrix.h"

#include "math/TransformationMatrixGlm.h"

#include <vector>

namespace {

// Being local to a function, the list is built on first use, so registering during static
// initialisation of another source file works too.
std::vector<TransformationMatrix::PerspectiveListener>& perspectiveListeners() {
    static std::vector<TransformationMatrix::PerspectiveListener> listeners;
    return listeners;
}

}  // namespace

TransformationMatrix& TransformationMatrix::getInstance() {
    static TransformationMatrixGlm instance;
    return instance;
}

TransformationMatrix::CameraSource& TransformationMatrix::cameraSource() {
    static CameraSource source;
    return source;
}

void TransformationMatrix::setCameraSource(CameraSource source) {
    cameraSource() = std::move(source);
}

void TransformationMatrix::addPerspectiveListener(PerspectiveListener listener) {
    perspectiveListeners().push_back(std::move(listener));
}

void TransformationMatrix::tellPerspectiveListeners(bool threeDimensional) {
    for (const PerspectiveListener& listener : perspectiveListeners()) {
        listener(threeDimensional);
    }
}
