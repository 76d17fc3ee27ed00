/*
 * Model.js - a 3D model file (OBJ, Blender, COLLADA) drawn with the active camera.
 *
 * Position, rotation and scale act on the global model matrix, so they apply to whatever is
 * drawn next; the player sets them right before `draw()`. Node transforms act on the named
 * mesh of the model. Colours are 0...255.
 */

var Model = function () {
    this.ptr = undefined;
    this.filename = undefined;
    this.cameraName = undefined;
    this.fps = 0;
    this.clearDepthBuffer = true;
};

// True when the model was loaded.
Model.prototype.load = function (filename) {
    var model = loadObject(filename);
    this.filename = filename;
    this.ptr = model.ptr;
    return !!this.ptr;
};

Model.prototype.setCameraName = function (name) {
    this.cameraName = name;
};

Model.prototype.setFps = function (fps) {
    this.fps = fps;
};

Model.prototype.setClearDepthBuffer = function (clearDepthBuffer) {
    this.clearDepthBuffer = clearDepthBuffer;
};

Model.prototype.setPosition = function (x, y, z) {
    setObjectPosition(this.ptr, x, y, z);
};

Model.prototype.setPivot = function (x, y, z) {
    setObjectPivot(this.ptr, x, y, z);
};

Model.prototype.setScale = function (x, y, z) {
    setObjectScale(this.ptr, x, y, z);
};

Model.prototype.setRotation = function (degreesX, degreesY, degreesZ, x, y, z) {
    setObjectRotation(this.ptr, degreesX, degreesY, degreesZ, x, y, z);
};

Model.prototype.setNodePosition = function (node, x, y, z) {
    setObjectNodePosition(this.ptr, node, x, y, z);
};

Model.prototype.setNodeScale = function (node, x, y, z) {
    setObjectNodeScale(this.ptr, node, x, y, z);
};

Model.prototype.setNodeRotation = function (node, degreesX, degreesY, degreesZ, x, y, z) {
    setObjectNodeRotation(this.ptr, node, degreesX, degreesY, degreesZ, x, y, z);
};

Model.prototype.setColor = function (r, g, b, a) {
    setObjectColor(this.ptr, r / 255, g / 255, b / 255, a / 255);
};

Model.prototype.draw = function () {
    drawObject(this.ptr, this.cameraName, this.fps, this.clearDepthBuffer === true ? 1 : 0);
};

Model.prototype.setLighting = function (lighting) {
    loggerDebug("useObjectLighting not implemented");
};

Model.prototype.setSimpleColors = function (simpleColors) {
    loggerDebug("useSimpleColors not implemented");
};

Model.prototype.setCamera = function (camera) {
    loggerDebug("useObjectCamera not implemented");
};
