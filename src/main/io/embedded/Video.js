/*
 * Video.js - playback control of an Ogg Theora video loaded on its own quad.
 *
 * The video measures its start time against the demo timer. `draw()` picks the frame for the
 * current time and uploads it to the video's texture, which every quad showing the same file
 * displays.
 */

var Video = function () {
    this.ptr = undefined;
    this.id = undefined;
    this.filename = undefined;
};

// True when the video was loaded.
Video.prototype.load = function (filename) {
    var texture = videoLoad(filename);
    this.filename = filename;
    this.ptr = texture.ptr;
    this.id = texture.id;
    return !!this.ptr;
};

Video.prototype.setStartTime = function (seconds) {
    videoSetStartTime(this.ptr, seconds);
};

Video.prototype.setFps = function (fps) {
    videoSetFps(this.ptr, fps);
};

Video.prototype.setSpeed = function (speed) {
    videoSetSpeed(this.ptr, speed);
};

// true or 1 loops. The native reads an unsigned flag, to which a boolean would arrive as 0.
Video.prototype.setLoop = function (loop) {
    videoSetLoop(this.ptr, loop === true ? 1 : loop);
};

Video.prototype.play = function () {
    videoPlay(this.ptr);
};

Video.prototype.draw = function () {
    videoDraw(this.ptr);
};
