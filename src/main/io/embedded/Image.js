/*
 * Image.js - an image or video frame on a textured quad.
 *
 * `load(name)` accepts a PNG image, an Ogg Theora video, "fft0" (the audio spectrum), "music0"
 * (the song as Shadertoy's 512 x 2 music input), or the
 * texture of a frame buffer: "<fbo name>.color.fbo" (or "<fbo name>.fbo") and
 * "<fbo name>.depth.fbo". `ptr` stays undefined when loading failed; every method then does
 * nothing. Colours are 0...255.
 */

var Image = function () {
    this.ptr = undefined;
    this.id = undefined;
    this.filename = undefined;
};

// True when the image was loaded.
Image.prototype.load = function (filename) {
    var texture = imageLoadImage(filename);
    this.filename = filename;
    this.ptr = texture.ptr;
    this.id = texture.id;
    this.problem = texture.problem;
    return !!this.ptr;
};

Image.prototype.setPerspective2d = function (perspective2d) {
    setTexturePerspective3d(this.ptr, perspective2d === true ? 0 : 1);
};

// Makes the texture of another image (its `ptr`) texture unit `index` of this quad.
Image.prototype.setUnitTexture = function (index, ptr) {
    setTextureUnitTexture(this.ptr, index, ptr);
};

Image.prototype.setRotation = function (degreesX, degreesY, degreesZ, x, y, z) {
    setTextureRotation(this.ptr, degreesX, degreesY, degreesZ, x, y, z);
};

Image.prototype.setScale = function (x, y, z) {
    setTextureScale(this.ptr, x, y, z);
};

Image.prototype.setPosition = function (x, y, z) {
    setTexturePosition(this.ptr, x, y, z);
};

Image.prototype.setCenterAlignment = function (align) {
    setTextureCenterAlignment(this.ptr, align);
};

Image.prototype.setColor = function (r, g, b, a) {
    setTextureColor(this.ptr, r, g, b, a);
};

Image.prototype.setSizeToScreenSize = function () {
    setTextureSizeToScreenSize(this.ptr);
};

// Draws with the blending chosen by setBlendFunc, then puts back the engine's usual blending
// (source alpha over what is there), so the choice never leaks into later drawing.
Image.prototype.draw = function () {
    if (this.blend === undefined) {
        drawTexture(this.ptr);
        return;
    }
    glBlendFunc(this.blend.src, this.blend.dst);
    try {
        drawTexture(this.ptr);
    } finally {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
};

Image.prototype.setDefaults = function () {
    this.blend = undefined;
};

// The blend factors of the next draw(), for example (gl.SRC_ALPHA, gl.ONE) to add the picture
// to what is under it.
Image.prototype.setBlendFunc = function (src, dst) {
    this.blend = {src: src, dst: dst};
};

Image.prototype.setCanvasDimensions = function (width, height) {
    loggerWarning("setCanvasDimensions not implemented");
};

Image.prototype.setUvDimensions = function (uMin, vMin, uMax, vMax) {
    loggerWarning("setTextureUvDimensions not implemented");
};

Image.prototype.setPivot = function (x, y, z) {
    loggerWarning("setTexturePivot not implemented");
};
