/*
 * Camera.js - the engine's active camera. It holds no state of its own: every Camera object
 * edits the same camera.
 */

var Camera = function () {
};

Camera.prototype.setPerspective = function (fov, aspect, near, far) {
    setCameraPerspective(fov, aspect, near, far);
};

Camera.prototype.setPosition = function (x, y, z) {
    setCameraPosition(x, y, z);
};

Camera.prototype.setLookAt = function (x, y, z) {
    setCameraLookAt(x, y, z);
};

Camera.prototype.setUpVector = function (x, y, z) {
    setCameraUpVector(x, y, z);
};

Camera.prototype.setPositionObject = function (ptr) {
    loggerDebug("setPositionObject not implemented");
};

Camera.prototype.setTargetObject = function (ptr) {
    loggerDebug("setTargetObject not implemented");
};
