/*
 * Fbo.js - a named frame buffer. Drawing between bind() and unbind() goes into it; its colour
 * texture is shown by the `color` image (or, in an image animation, by the name
 * "<name>.color.fbo").
 *
 * Options, from the definition that names the frame buffer (an `fbo`, a `passToFbo` or a scene's
 * settings): {feedback: true} keeps two pictures, so a pass that reads the frame buffer while
 * drawing into it reads its previous frame (the first frame reads transparent black; a resize or
 * a seek clears it); format "rgba8" (default), "rgba16f" or "rgba32f"; filter "nearest",
 * "linear" or "mipmap" (default: defaultFboTextureFilter of the settings); wrap "clamp" or
 * "repeat".
 */

var Fbo = function () {
    this.ptr = undefined;
    this.name = undefined;
    this.color = undefined;
};

// True when the frame buffer exists. A frame buffer that could not be created is reported here
// and leaves `ptr` and `color` undefined: the calls below then do nothing, and the script goes on
// instead of failing on the missing colour texture.
Fbo.prototype.init = function (name, options) {
    var fbo = options !== undefined ? fboInit(name, options) : fboInit(name);
    this.feedback = options !== undefined && options.feedback === true;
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

// Both pictures of a feedback frame buffer to transparent black.
Fbo.prototype.restartFeedback = function () {
    fboRestartFeedback(this.ptr);
};

// Shows the picture before the last one again, so the frame's passes make the last one anew.
Fbo.prototype.stepFeedbackBack = function () {
    fboStepFeedbackBack(this.ptr);
};

Fbo.OPTION_KEYS = ["feedback", "format", "filter", "wrap"];

// The frame buffer options a definition's object gives (see the file comment), or undefined when
// it gives none: the frame buffer then keeps what it has.
Fbo.optionsOf = function (holder) {
    if (!Utils.isObject(holder)) {
        return undefined;
    }
    var options;
    for (var i = 0; i < Fbo.OPTION_KEYS.length; i++) {
        var key = Fbo.OPTION_KEYS[i];
        if (holder[key] !== undefined) {
            options = options || {};
            options[key] = holder[key];
        }
    }
    return options;
};

/*
 * The steps of a feedback picture through time. Each drawn frame is one step on from the last;
 * the same time again (a paused redraw) is no step, so it draws the last step again from the
 * picture before it; a time before the last one, or more than
 * SEEK_GAP seconds after it, is a seek: the feedback state cannot be known there without
 * drawing every frame up to it, so it restarts from that point, and the log says so.
 */
var FeedbackClock = function (what) {
    this.what = what;
    this.last = undefined;
    this.frame = 0;
    this.delta = FeedbackClock.FIRST_DELTA;
};

FeedbackClock.SEEK_GAP = 1.0;
// The time step of the first frame, as Shadertoy gives it.
FeedbackClock.FIRST_DELTA = 1 / 60;

// "restart", "next" or "same" for the frame at `time`, which becomes the clock's time.
FeedbackClock.prototype.step = function (time) {
    var last = this.last;
    if (last !== undefined && time === last) {
        return "same";
    }
    this.last = time;
    if (last === undefined || time < last || time - last > FeedbackClock.SEEK_GAP) {
        this.frame = 0;
        this.delta = FeedbackClock.FIRST_DELTA;
        if (last !== undefined || time > FeedbackClock.SEEK_GAP) {
            loggerInfo(this.what + ": seek to " + time.toFixed(3) + " s; the feedback state restarts from here, not from the start");
        }
        return "restart";
    }
    this.frame++;
    this.delta = time - last;
    return "next";
};

// Forgets the time: the next frame restarts, without a word (a definition shown anew).
FeedbackClock.prototype.reset = function () {
    this.last = undefined;
};
