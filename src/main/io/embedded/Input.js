/*
 * Input.js - the user's exit request and event polling.
 */

var Input = function () {
};

// `exit` must be a boolean.
Input.prototype.setUserExit = function (exit) {
    inputSetUserExit(exit);
};

Input.prototype.isUserExit = function () {
    return inputIsUserExit();
};

Input.prototype.pollEvents = function () {
    inputPollEvents();
};
