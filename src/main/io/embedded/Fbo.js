/*
 * Fbo.js - a named frame buffer. Drawing between bind() and unbind() goes into it; its colour
 * texture is shown by the `color` image (or, in an image animation, by the name
 * "<name>.color.fbo").
 */

var Fbo = function () {
    this.ptr = undefined;
    this.name = undefined;
    this.color = undefined;
};

// True when the frame buffer exists. A frame buffer that could not be created is reported here
// and leaves `ptr` and `color` undefined: the calls below then do nothing, and the script goes on
// instead of failing on the missing colour texture.
Fbo.prototype.init = function (name) {
    var fbo = fboInit(name);
    this.name = name;
    this.ptr = fbo.ptr;
    this.color = undefined;
    if (Utils.isObject(fbo.color) && fbo.color.ptr) {
        var color = new Image();
        color.ptr = fbo.color.ptr;
        color.id = fbo.color.id;
        color.filename = name;
        this.color = color;
    }
    if (!this.ptr) {
        loggerError("Could not initialize FBO '" + name + "'");
        return false;
    }
    if (this.color === undefined) {
        loggerWarning("FBO has no color texture quad '" + name + "'");
    }
    return true;
};

Fbo.prototype.bind = function () {
    fboBind(this.ptr);
};

Fbo.prototype.unbind = function () {
    fboUnbind(this.ptr);
};

// Clears colour and depth of the target bound now.
Fbo.prototype.updateViewport = function () {
    fboUpdateViewport(this.ptr);
};

Fbo.prototype.bindTextures = function () {
    fboBindTextures(this.ptr);
};

Fbo.prototype.unbindTextures = function () {
    fboUnbindTextures(this.ptr);
};

Fbo.prototype.generateFramebuffer = function () {
    return fboGenerateFramebuffer(this.ptr);
};

Fbo.prototype.setStoreDepth = function (storeDepth) {
    fboStoreDepth(this.ptr, storeDepth === true ? 1 : 0);
};

Fbo.prototype.setDimensions = function (width, height) {
    fboSetDimensions(this.ptr, width, height);
};

Fbo.prototype.setRenderDimensions = function (width, height) {
    fboSetRenderDimensions(this.ptr, width, height);
};
