/*
 * Light.js - the five light slots 0...4 of the engine. There is one Light object per slot:
 * `new Light(2) === new Light(2)`. Lights 0...index are active after enable() of a light and
 * 0...index - 1 after its disable(). Colours are 0...255.
 */

var lights = [];

var Light = function (index) {
    // Called without `new`, `this` would be the global object and become a light.
    if (!(this instanceof Light)) {
        return new Light(index);
    }
    // A fraction would make a second object for the slot the engine rounds it to.
    if (typeof index !== "number" || !(index >= 0 && index <= 4) || Math.floor(index) !== index) {
        loggerError("Light index is incorrect. index:" + index);
        // This object has no index; its methods do nothing rather than drive light 0.
        return;
    }
    if (lights[index] !== undefined) {
        return lights[index];
    }
    this.index = index;
    lights[index] = this;
};

Light.type = {
    DIRECTIONAL: 1,
    POINT: 2,
    SPOT: 3
};

Light.prototype.isValid = function () {
    return this.index !== undefined;
};

Light.prototype.setType = function (type) {
    if (this.isValid()) {
        lightSetType(this.index, type);
    }
};

Light.prototype.setGenerateShadowMap = function (generateShadowMap) {
    if (this.isValid()) {
        lightSetGenerateShadowMap(this.index, generateShadowMap === true ? 1 : 0);
    }
};

Light.prototype.enable = function () {
    if (this.isValid()) {
        lightSetOn(this.index);
    }
};

Light.prototype.disable = function () {
    if (this.isValid()) {
        lightSetOff(this.index);
    }
};

Light.prototype.setAmbientColor = function (r, g, b, a) {
    if (this.isValid()) {
        lightSetAmbientColor(this.index, r, g, b, a);
    }
};

Light.prototype.setDiffuseColor = function (r, g, b, a) {
    if (this.isValid()) {
        lightSetDiffuseColor(this.index, r, g, b, a);
    }
};

Light.prototype.setSpecularColor = function (r, g, b, a) {
    if (this.isValid()) {
        lightSetSpecularColor(this.index, r, g, b, a);
    }
};

Light.prototype.setPosition = function (x, y, z) {
    if (this.isValid()) {
        lightSetPosition(this.index, x, y, z);
    }
};

Light.prototype.setDirection = function (x, y, z) {
    if (this.isValid()) {
        lightSetDirection(this.index, x, y, z);
    }
};
