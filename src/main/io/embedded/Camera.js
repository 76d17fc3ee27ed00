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

// The camera definition that moves the camera now ("" for none): the tool's fly camera keeps
// its shots in that name's tracks.
Camera.prototype.setName = function (name) {
    setCameraName(name);
};

Camera.prototype.setPositionObject = function (ptr) {
    loggerDebug("setPositionObject not implemented");
};

Camera.prototype.setTargetObject = function (ptr) {
    loggerDebug("setTargetObject not implemented");
};
