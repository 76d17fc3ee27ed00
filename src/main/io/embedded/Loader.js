/*
 * Loader.js - scenes, the timeline and the loading progress of one effect.
 *
 *     this.loader.setScene("intro");                    // later animations go to "intro"
 *     this.loader.addAnimation([...]);
 *     this.loader.setScene("outro", {useFbo: false});   // a scene drawn straight to the canvas
 *     this.loader.setScene("glow", {filter: "linear"}); // frame buffer options (Fbo.js) of its own
 *     this.loader.addAnimation([...]);
 *     this.loader.addSceneToTimeline([
 *         {scene: "intro", start: 0, duration: 20},
 *         {scene: "outro", start: 20, duration: 10, layer: 2}
 *     ]);
 *
 * Without setScene, animations go to a scene "Default" drawn straight to the canvas. Without a
 * timeline, every scene is shown from 0 to 9999 s. A scene created by setScene renders into the
 * frame buffer "<scene name>SceneFbo", which other animations can show as the image
 * "<scene name>SceneFbo.color.fbo".
 *
 * Layers: a number 0...99999 (or a string, sorted as text); lower layers draw first.
 */

var Loader = function () {
    this.resourceCount = 0;
    this.resourceUniqueList = {};
    this.scenes = {};
    this.activeScene = undefined;
    this.timeline = {};
};

Loader.prototype.setScene = function (name, settings) {
    if (!Object.prototype.hasOwnProperty.call(this.scenes, name)) {
        var scene = new Scene(name, this);
        var useFbo = true;
        if (settings !== undefined && settings !== null) {
            if (settings.useFbo !== undefined) {
                useFbo = settings.useFbo ? true : false;
            }
            scene.initFunction = settings.initFunction;
        }
        this.scenes[name] = scene;
        scene.usesFbo = useFbo;
        if (useFbo) {
            var options = Fbo.optionsOf(settings);
            for (var key in options) {
                scene.fboStart[key] = options[key];
            }
            scene.addAnimation([
                {start: 0, duration: 9999, layer: 0, fbo: Utils.deepCopyJson(scene.fboStart)},
                {start: 0, duration: 9999, layer: 99999, fbo: Utils.deepCopyJson(scene.fboEnd)}
            ]);
        }
    }
    this.activeScene = this.scenes[name];
};

Loader.prototype.addAnimation = function (definitions) {
    if (this.activeScene === undefined) {
        this.setScene("Default", {useFbo: false});
    }
    this.activeScene.addAnimation(definitions);
};

// Timeline element: {scene, layer (1), start (0), duration (9999), time}; `scene`, `start`,
// `duration` and `time` may be code strings. `time`, when given, replaces the timer time for
// that scene.
Loader.prototype.addSceneToTimeline = function (elements) {
    if (!Utils.isArray(elements)) {
        elements = [elements];
    }
    for (var i = 0; i < elements.length; i++) {
        var element = elements[i];
        if (element.layer === undefined) {
            element.layer = 1;
        }
        if (element.start === undefined) {
            element.start = 0;
        }
        if (element.duration === undefined) {
            element.duration = 9999;
        }
        element.layer = this.getLayerString(element.layer);
        if (this.timeline[element.layer] === undefined) {
            this.timeline[element.layer] = [];
        }
        this.timeline[element.layer].push(element);
    }
    this.timeline = this.sortArray(this.timeline);
};

Loader.prototype.processAnimation = function () {
    var name;
    if (Utils.isEmptyObject(this.timeline)) {
        loggerTrace("No timeline defined, adding default timeline");
        for (name in this.scenes) {
            this.addSceneToTimeline({scene: name});
        }
    }
    for (name in this.scenes) {
        loggerDebug("Processing animations for scene '" + name + "'");
        this.scenes[name].processAnimation();
    }
    this.warnAboutUnshownScenes();
};

// A scene with a frame buffer draws into it, not on the screen: when no other scene names that
// frame buffer, the demo shows black and nothing says why. Said once, at load.
Loader.prototype.warnAboutUnshownScenes = function () {
    var definitions = {};
    var name;
    for (name in this.scenes) {
        definitions[name] = Utils.toJsonString(this.scenes[name].animationLayers);
    }
    for (name in this.scenes) {
        var scene = this.scenes[name];
        if (!scene.usesFbo) {
            continue;
        }
        var shown = false;
        for (var other in definitions) {
            if (other !== name && definitions[other].indexOf(scene.fboName) !== -1) {
                shown = true;
                break;
            }
        }
        if (!shown) {
            loggerWarning("Scene '" + name + "' draws into its frame buffer '" + scene.fboName + "', which no other scene " +
                "shows, so it is not seen. Show it with {image: '" + scene.fboName + ".color.fbo'} in a scene set up with " +
                "setScene(name, {useFbo: false}), or draw this scene on the screen with setScene('" + name +
                "', {useFbo: false}).");
        }
    }
};

Loader.prototype.deinitAnimation = function () {
    for (var name in this.scenes) {
        this.scenes[name].deinitAnimation();
    }
};

// Announces a resource for the loading bar, once per name. True when newly announced.
Loader.prototype.addNotifyResource = function (name) {
    if (name === undefined || Object.prototype.hasOwnProperty.call(this.resourceUniqueList, name)) {
        return false;
    }
    this.resourceCount++;
    this.resourceUniqueList[name] = false;
    setResourceCount(1);
    return true;
};

// Reports an announced resource as loaded, once. True when reported now.
Loader.prototype.notifyResourceLoaded = function (name) {
    if (name === undefined || !Object.prototype.hasOwnProperty.call(this.resourceUniqueList, name) ||
        this.resourceUniqueList[name] !== false) {
        return false;
    }
    this.resourceUniqueList[name] = true;
    notifyResourceLoaded();
    return true;
};

// The key a layer is stored under: numbers as six digits ("000021"), strings as they are.
Loader.prototype.getLayerString = function (layer) {
    if (Utils.isString(layer)) {
        return String(layer);
    }
    if (typeof layer === "number" && !isNaN(layer)) {
        if (layer < 0 || layer > 99999) {
            var clamped = Utils.clampRange(layer, 0, 99999);
            loggerWarning("Invalid layer '" + layer + "'. Clamped to '" + clamped + "'");
            layer = clamped;
        }
        var text = "000000" + layer;
        return text.substring(text.length - 6);
    }
    loggerWarning("Invalid layer '" + layer + "'");
    return undefined;
};

// A new object with the same arrays under the same keys, in ascending string order of the keys.
Loader.prototype.sortArray = function (layers) {
    var keys = [];
    var key;
    for (key in layers) {
        keys.push(key);
    }
    keys.sort();
    var sorted = {};
    for (var i = 0; i < keys.length; i++) {
        sorted[keys[i]] = layers[keys[i]];
    }
    return sorted;
};
