/*
 * Settings.js - the first built-in script the player loads.
 *
 * Defines the global logging helpers every other framework file uses, the placeholders of
 * features this engine does not provide (they only warn, so old demo scripts keep running),
 * and the alignment constants. The `Settings` constructor below is only a stand-in: right
 * after this file the player replaces the global `Settings` with a plain object mirroring
 * "settings.json" and "script.json" (Settings.demo), which is what scripts read.
 */

function debugErrorPrint(message) {
    loggerError(message);
}

function debugWarningPrint(message) {
    loggerWarning(message);
}

function debugInfoPrint(message) {
    loggerInfo(message);
}

function debugPrint(message) {
    loggerDebug(message);
}

// Loading is synchronous, so there is nothing to wait for.
function threadWaitAsyncCalls() {
}

// Features of older engines. Each one logs "<name> not implemented" at WARNING and returns
// undefined. A demo may define its own function of the same name after the framework has
// loaded: `convertTimeToSeconds`, for instance, is what the time rules call for string times
// such as "0:10", so a demo can accept its own time notation by defining it.
(function (global) {
    var names = [
        "loadObjectBasicShape", "useObjectLighting", "useSimpleColors", "useObjectCamera",
        "fboStoreDepth", "fboSetDimensions", "timerSetTargetFps", "addPlayerEffect",
        "addPlayerScene", "convertTimeToSeconds", "fboSetRenderDimensions",
        "getObjectFromMemory", "lightSetPositionObject", "setCameraPositionObject",
        "setCameraTargetObject"
    ];
    function placeholder(name) {
        return function () {
            loggerWarning(name + " not implemented");
            return undefined;
        };
    }
    for (var i = 0; i < names.length; i++) {
        global[names[i]] = placeholder(names[i]);
    }
})(this);

var Settings = function () {
    this.sceneVariables = {};
};

Settings.prototype.processVariables = function () {
};

Settings.prototype.processDemoScript = function () {
};

Settings.prototype.processPlayer = function () {
};

var Constants = {
    // Alignment of an image quad (`align` of an image animation).
    Align: {
        NONE: 0,
        CENTER: 1,
        HORIZONTAL: 2,
        VERTICAL: 3,
        LEFT: 4,
        RIGHT: 5
    }
};
