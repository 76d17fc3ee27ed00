#pragma once
// The matrix stack that replaces old OpenGL's fixed-function one: projection, view and model
// matrices, a mode choosing which of them the editing operations change, a stack of saved
// states, and the two standard set-ups (the flat 2D canvas and the active camera's 3D view).
// Angles are in degrees. Getters return pointers into the object, valid until the next call
// of the same getter. TransformationMatrixGlm implements it.

#include "base/Vector3.h"

#include <functional>

// What the 3D set-up looks through, as plain values: the matrix stack sits below the
// rendering core and knows no camera class. Angles in radians.
struct CameraView {
    double verticalFov = 0.7853981633974483;
    double aspectRatio = 16.0 / 9.0;
    double clipPlaneNear = 0.1;
    double clipPlaneFar = 1000.0;
    Vector3 position{0.0, 0.0, 2.0};
    Vector3 lookAt{0.0, 0.0, 0.0};
    Vector3 up{0.0, 1.0, 0.0};
};

class TransformationMatrix {
public:
    // The single TransformationMatrixGlm, created on first use.
    static TransformationMatrix& getInstance();

    // The view perspective3d() follows. Its owner (the player, with its active camera)
    // installs the reader, which fills the view and answers true; with none, or one that
    // answers false, the view of a default camera on the canvas serves.
    using CameraSource = std::function<bool(CameraView& view)>;
    static void setCameraSource(CameraSource source);
    // Told of every standard set-up, true for the 3D one: the rendering core turns depth test
    // and lighting on for 3D and off for the 2D canvas. Listeners stay for the process.
    using PerspectiveListener = std::function<void(bool threeDimensional)>;
    static void addPerspectiveListener(PerspectiveListener listener);

    virtual ~TransformationMatrix() = default;

    virtual void setProjectionMode() = 0;
    virtual void setViewMode() = 0;
    virtual void setModelMode() = 0;
    virtual void loadIdentity() = 0;
    // 16 doubles, column-major.
    virtual void setMatrix4(const double* matrix) = 0;
    virtual const double* getMatrix4() = 0;
    virtual void translate(double x, double y, double z) = 0;
    virtual void scale(double x, double y, double z) = 0;
    virtual void rotateQuaternion(double w, double x, double y, double z) = 0;
    // Rotations about the negative axis: a positive angle turns clockwise seen from the
    // positive end of the axis.
    virtual void rotateX(double degrees) = 0;
    virtual void rotateY(double degrees) = 0;
    virtual void rotateZ(double degrees) = 0;
    // The canvas of the graphics settings.
    virtual void perspective2d() = 0;
    // Origin bottom-left, one unit a canvas pixel; depth test and lighting off.
    virtual void perspective2d(double width, double height) = 0;
    // The active camera's view; depth test and lighting on.
    virtual void perspective3d() = 0;
    virtual void push() = 0;
    virtual void pop() = 0;
    virtual const float* getMvp() = 0;
    virtual const float* getShadowMvp() = 0;
    // 9 floats.
    virtual const float* getNormalMatrix() = 0;
    virtual const float* getProjectionMatrix() = 0;
    virtual const float* getModelMatrix() = 0;
    virtual const float* getViewMatrix() = 0;

protected:
    static CameraSource& cameraSource();
    static void tellPerspectiveListeners(bool threeDimensional);
};
