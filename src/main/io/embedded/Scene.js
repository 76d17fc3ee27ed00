/*
 * Scene.js - the animation definitions of one scene: adding, preprocessing and loading them.
 *
 * An animation definition is a plain object; its keys say what it shows and when:
 *
 *     {layer: 3, start: 10, duration: 5,                 // or `end` instead of `duration`
 *      image: "logo.png",                                // or text, object, fbo, light, camera
 *      position: [{x: 0, y: 540}, {duration: 5, x: 1920}],
 *      color: [{a: 0}, {duration: 1, a: 255}],
 *      shader: {name: "wave.fs", variable: [{name: "amount", value: [0.5]}]},
 *      runFunction: "{debugPrint('frame');}"}
 *
 * Times are seconds of scene time. Missing times chain: a definition without `start` starts
 * where the previous one of the scene ended (in layer order) and lasts as long; the first
 * definition of a scene defaults to start 0 and duration 0 (so it never shows).
 *
 * Animated lists (color, angle, scale, position, pivot, and perspective, target, up of
 * cameras) are arrays of primitives. The first primitive gives the starting values; each later
 * one moves from the values reached so far to its own values during its own start...end and
 * holds them afterwards. Values a primitive leaves out repeat the previous primitive's. The
 * first primitive starts with the animation; each later one starts by default where the
 * previous one ended and lasts as long.
 *
 * Kinds, tested in this order: `shadertoy` (a Shadertoy effect, Shadertoy.js), `object` or
 * `objectFunction` (3D model or custom drawing code),
 * `image` (images, videos, FBO textures; further array entries are texture units 1, 2, ...),
 * `text`, `fbo` (actions "begin", "unbind", "end", "draw"), `light`, `camera`.
 *
 * Shorthands:
 *     passToFbo: {name: "blur"}      renders the animation into the FBO "blur"; frame buffer
 *                                    options (Fbo.js) go beside the name: {name: "trail",
 *                                    feedback: true, format: "rgba16f", filter: "linear"}
 *     shader: [s0, s1, s2]           with passToFbo {name: "P"}: three passes, s0 into P_pass_0,
 *                                    s1 from it into P_pass_1, s2 from that into P; the image
 *                                    of each later pass is the previous pass's FBO
 *
 * Errors in a definition (a missing file, a bad key, an exception in its code) are logged with
 * the definition itself and stored in its `error`; the rest of the demo loads and plays.
 */

var Scene = function (name, loader) {
    this.name = name;
    this.loader = loader;
    this.animationLayers = {};
    this.initFunction = undefined;
    this.fboName = name + "SceneFbo";
    // Set by the loader: whether the scene draws into its own frame buffer.
    this.usesFbo = false;
    this.fboStart = {name: this.fboName, action: "begin"};
    this.fboEnd = {name: this.fboName, action: "unbind"};
};

// `problem`, when given, says why (a missing file and where it was looked for). The error goes to
// the log and, with the definition's place, onto the tool's error overlay.
Scene.prototype.setAnimationError = function (animation, type, message, problem) {
    windowSetTitle(type + " ERROR");
    var place = "";
    if (Utils.isObject(animation)) {
        animation.error = message;
        place = animation.sourcePlace || "";
    }
    if (problem) {
        message += ": " + problem;
    }
    loggerError(type + " ERROR: " + message + (place ? " (defined at " + place + ")" : ""));
    reportDefinitionProblem(place, message, false);
    // The whole definition is for whoever digs into the log; the error line names it already.
    loggerDebug("ERROR JSON: " + Utils.toJsonString(animation));
};

Scene.prototype.validateResourceLoaded = function (animation, ref, message) {
    if (!animation || !ref || !ref.ptr || ref.placeholder) {
        this.setAnimationError(animation, "RESOURCE", message, ref ? ref.problem : undefined);
        return false;
    }
    return true;
};

// The name of the first image of an `image` value: a string, {name}, or an array of these.
Scene.prototype.getFirstImageName = function (image) {
    if (Utils.isArray(image)) {
        image = image[0];
    }
    if (Utils.isString(image)) {
        return String(image);
    }
    if (Utils.isObject(image)) {
        return image.name;
    }
    return undefined;
};

// Points an image at another FBO's texture, keeping which texture (".color.fbo" or
// ".depth.fbo") it named. Returns the new image value, or the old one when it names no FBO.
Scene.prototype.redirectFboImage = function (image, fboName) {
    var entryHolder = Utils.isArray(image) ? image : null;
    var entry = entryHolder ? entryHolder[0] : image;
    var name = this.getFirstImageName(image);
    if (!Utils.isString(name)) {
        return image;
    }
    var suffix;
    if (name.indexOf(".color.fbo") !== -1) {
        suffix = ".color.fbo";
    } else if (name.indexOf(".depth.fbo") !== -1) {
        suffix = ".depth.fbo";
    } else {
        return image;
    }
    var newName = fboName + suffix;
    if (Utils.isString(entry)) {
        entry = newName;
    } else {
        entry.name = newName;
    }
    if (entryHolder) {
        entryHolder[0] = entry;
        return entryHolder;
    }
    return entry;
};

// The FBO definition that opens or closes a passToFbo animation, with the animation's times.
Scene.prototype.createPassToFboDefinition = function (animation, layer, action) {
    var fbo = {name: animation.passToFbo.name, action: action};
    var options = Fbo.optionsOf(animation.passToFbo);
    for (var key in options) {
        fbo[key] = options[key];
    }
    var definition = {
        fbo: fbo,
        layer: layer !== undefined ? layer : animation.layer,
        sourcePlace: animation.sourcePlace
    };
    if (animation.start !== undefined) {
        definition.start = animation.start;
    }
    if (animation.end !== undefined) {
        definition.end = animation.end;
    }
    if (animation.duration !== undefined) {
        definition.duration = animation.duration;
    }
    return definition;
};

// Expands a multi-pass `shader` array (see the file comment). False when the definition must
// not be added.
Scene.prototype.expandShaderPasses = function (animation) {
    if (!Utils.isObject(animation.passToFbo)) {
        this.setAnimationError(animation, "PARSE",
            "passToFbo must be declared when declaring animation shaders as an Array.");
        return false;
    }
    var shaders = animation.shader;
    var previousFboName;
    for (var i = 0; i < shaders.length; i++) {
        var copy = Utils.deepCopyJson(animation);
        copy.shader = Utils.deepCopyJson(shaders[i]);
        if (i > 0) {
            if (Utils.isObject(copy.fbo) && copy.fbo.name !== undefined) {
                copy.fbo.name = previousFboName;
            } else if (copy.image !== undefined) {
                copy.image = this.redirectFboImage(copy.image, previousFboName);
            }
        }
        if (i < shaders.length - 1) {
            copy.passToFbo.name = copy.passToFbo.name + "_pass_" + i;
            this.addAnimation(copy);
        } else {
            animation.shader = copy.shader;
            if (Utils.isObject(copy.fbo) && Utils.isObject(animation.fbo)) {
                animation.fbo.name = copy.fbo.name;
            }
            if (copy.image !== undefined) {
                animation.image = copy.image;
            }
        }
        previousFboName = copy.passToFbo.name;
    }
    return true;
};

// The keys the framework reads from a definition. A key close to one of these is most likely a
// slip ("postion") that would silently keep the default; keys far from all of them are a demo's
// own data, read by its code strings, and are left alone.
Scene.DEFINITION_KEYS = ["start", "duration", "end", "layer", "image", "text", "object", "objectFunction", "nodes",
    "fbo", "light", "camera", "lightType", "generateShadowMap", "direction", "ambientColor", "diffuseColor",
    "specularColor", "perspective", "position", "target", "up", "color", "scale", "angle", "pivot", "shader",
    "passToFbo", "sync", "initFunction", "runFunction", "deinitFunction", "additive", "align", "canvasWidth",
    "canvasHeight", "uv", "clearDepthBuffer", "shape", "positionObject", "targetObject", "cameraRelativePosition",
    "cameraRelativeTarget", "lightRelativePosition", "objectCamera", "objectLighting", "simpleColors", "fps", "frame",
    "sourcePlace", "tracks", "shadertoy"];

// One warning for each likely mistake in a definition as written: a misspelt key, a duration of
// zero or less, an end before the start. The logger adds the Demo.js line of the call.
Scene.prototype.warnAboutMistakes = function (animation) {
    var what = "Animation definition" + (animation.sourcePlace ? " at " + animation.sourcePlace : "") + " in scene '" +
        this.name + "'";
    for (var key in animation) {
        if (Scene.DEFINITION_KEYS.indexOf(key) !== -1) {
            continue;
        }
        var meant = nearestName(key, Scene.DEFINITION_KEYS);
        if (meant !== undefined) {
            loggerWarning(what + ": unknown key '" + key + "'. Did you mean '" + meant + "'? (kept; nothing reads it)");
        }
    }
    if (typeof animation.duration === "number" && !(animation.duration > 0)) {
        loggerWarning(what + ": duration " + animation.duration + " is not above 0, so it never shows");
    }
    if (typeof animation.start === "number" && typeof animation.end === "number" && !(animation.end > animation.start)) {
        loggerWarning(what + ": end " + animation.end + " is not after start " + animation.start + ", so it never shows");
    }
};

Scene.prototype.addOneAnimation = function (animation) {
    this.warnAboutMistakes(animation);
    if (animation.layer === undefined) {
        animation.layer = 1;
    }
    animation.layer = this.loader.getLayerString(animation.layer);
    if (this.animationLayers[animation.layer] === undefined) {
        this.animationLayers[animation.layer] = [];
    }

    if (Utils.isArray(animation.shader)) {
        if (!this.expandShaderPasses(animation)) {
            return;
        }
    }

    if (Utils.isObject(animation.shader)) {
        var shader = animation.shader;
        if (!Utils.isArray(shader.name)) {
            shader.name = [shader.name];
        }
        if (shader.programName === undefined) {
            shader.programName = shader.name[shader.name.length - 1];
        }
        this.loader.addNotifyResource(shader.programName);
    }

    var passToFbo = Utils.isObject(animation.passToFbo) ? animation.passToFbo : undefined;
    if (passToFbo !== undefined) {
        this.addAnimation(this.createPassToFboDefinition(animation, passToFbo.beginLayer,
            passToFbo.beginAction !== undefined ? passToFbo.beginAction : "begin"));
    }

    if (animation.object !== undefined) {
        this.loader.addNotifyResource(animation.object);
    } else if (animation.image !== undefined) {
        this.loader.addNotifyResource(this.getFirstImageName(animation.image));
    } else if (Utils.isObject(animation.fbo)) {
        this.loader.addNotifyResource(animation.fbo.name);
    }
    if (animation.initFunction !== undefined) {
        this.loader.addNotifyResource(animation.initFunction);
    }

    this.animationLayers[animation.layer].push(animation);

    if (passToFbo !== undefined) {
        this.addAnimation(this.createPassToFboDefinition(animation, passToFbo.endLayer,
            passToFbo.endAction !== undefined ? passToFbo.endAction : "unbind"));
    }
};

// Adds one definition or an array of them. Nested definitions (passToFbo, shader passes) are
// added under their own layers.
Scene.prototype.addAnimation = function (animations) {
    if (!Utils.isArray(animations)) {
        animations = [animations];
    }
    for (var i = 0; i < animations.length; i++) {
        var animation = animations[i];
        if (!Utils.isObject(animation)) {
            this.setAnimationError(animation, "PARSE", "Animation definition must be an object in scene '" + this.name + "'");
            continue;
        }
        // Where the author wrote it (its own line in Demo.js), for every later message about it.
        if (animation.sourcePlace === undefined) {
            animation.sourcePlace = scriptCallerPlace(i);
        }
        try {
            this.addOneAnimation(animation);
        } catch (e) {
            this.setAnimationError(animation, "PARSE",
                "Could not add animation to scene '" + this.name + "': " + e);
        }
    }
    this.animationLayers = this.loader.sortArray(this.animationLayers);
};

// Sets the per-kind sync flag `kind` to sync.all where it is not given.
Scene.prototype.setSyncFlag = function (animation, kind) {
    if (Utils.isObject(animation.sync) && animation.sync[kind] === undefined) {
        animation.sync[kind] = animation.sync.all;
    }
};

// Fills the keys of every primitive of `list` from the previous primitive, the first one from
// `defaults`, and gives the primitives their times; the first starts with `animation`.
Scene.prototype.preprocessList = function (animation, list, defaults) {
    var previous = defaults;
    for (var i = 0; i < list.length; i++) {
        var primitive = list[i];
        if (!Utils.isObject(primitive)) {
            primitive = {};
            list[i] = primitive;
        }
        for (var key in defaults) {
            if (primitive[key] === undefined) {
                primitive[key] = previous[key];
            }
        }
        previous = primitive;
    }
    Utils.preprocessTimeAnimation(animation.start, 0, animation.end, list);
};

Scene.prototype.preprocessColorList = function (animation, list) {
    this.preprocessList(animation, list, {r: 255, g: 255, b: 255, a: 255});
};

// The animated lists of images, texts and objects, or with `holder` a model node of
// `animation`: the lists are the holder's, times and errors the animation's.
Scene.prototype.preprocessAnimationLists = function (animation, holder) {
    if (holder === undefined) {
        holder = animation;
    }
    this.setSyncFlag(holder, "color");
    if (Utils.isArray(holder.color)) {
        this.preprocessColorList(animation, holder.color);
    }

    if (Utils.isArray(holder.angle)) {
        this.setSyncFlag(holder, "angle");
        for (var i = 0; i < holder.angle.length; i++) {
            if (Utils.isObject(holder.angle[i]) && holder.angle[i].pivot !== undefined) {
                this.setAnimationError(animation, "PARSE", "angle.pivot is deprecated. move pivot under animation.");
            }
        }
        this.preprocessList(animation, holder.angle,
            {x: 1, y: 1, z: 1, degreesX: 0, degreesY: 0, degreesZ: 0});
    }

    this.setSyncFlag(holder, "scale");
    if (!Utils.isArray(holder.scale)) {
        holder.scale = [{}];
    }
    for (var j = 0; j < holder.scale.length; j++) {
        var scale = holder.scale[j];
        if (!Utils.isObject(scale)) {
            continue;
        }
        if (scale.uniform3d !== undefined) {
            scale.x = scale.uniform3d;
            scale.y = scale.uniform3d;
            scale.z = scale.uniform3d;
        } else if (scale.uniform2d !== undefined) {
            scale.x = scale.uniform2d;
            scale.y = scale.uniform2d;
        }
    }
    this.preprocessList(animation, holder.scale, {x: 1, y: 1, z: 1});

    if (Utils.isArray(holder.position)) {
        this.setSyncFlag(holder, "position");
        this.preprocessList(animation, holder.position, {x: 0, y: 0, z: 0});
    }

    if (Utils.isArray(holder.pivot)) {
        this.setSyncFlag(holder, "pivot");
        this.preprocessList(animation, holder.pivot, {x: 0, y: 0, z: 0});
    }
};

Scene.prototype.setDefaultAlign = function (animation) {
    if (animation.align === undefined && animation.position === undefined) {
        animation.align = Constants.Align.CENTER;
    }
};

Scene.prototype.processObjectAnimation = function (animation) {
    animation.type = "object";
    animation.ref = new Model();
    if (animation.object !== undefined && animation.shape === undefined) {
        animation.ref.load(animation.object);
    }
    if (animation.object !== undefined) {
        if (this.validateResourceLoaded(animation, animation.ref, "Could not load " + animation.object)) {
            animation.ref.setLighting(animation.objectLighting);
            animation.ref.setSimpleColors(animation.simpleColors);
            animation.ref.setCamera(animation.objectCamera);
        }
    }
    if (animation.fps === undefined) {
        animation.fps = 0;
    }
    if (animation.camera === undefined) {
        animation.camera = "Camera01";
    }
    if (animation.clearDepthBuffer === undefined) {
        animation.clearDepthBuffer = false;
    }
    animation.ref.setFps(animation.fps);
    animation.ref.setCameraName(animation.camera);
    animation.ref.setClearDepthBuffer(animation.clearDepthBuffer);

    this.preprocessAnimationLists(animation);
    if (Utils.isObject(animation.nodes)) {
        for (var nodeName in animation.nodes) {
            if (Utils.isObject(animation.nodes[nodeName])) {
                this.preprocessAnimationLists(animation, animation.nodes[nodeName]);
            }
        }
    }
    this.loader.notifyResourceLoaded(animation.object);
};

// Loads one entry {name, video} of an `image` array into an Image wrapper.
// A picture or video file that cannot be loaded (the engine has logged why) is drawn as a
// checkered placeholder, so the author sees which layer it is; the definition still gets its
// load error. Frame buffers, "fft0" and "music0" have no placeholder.
Scene.prototype.loadImageEntry = function (entry) {
    var image = new Image();
    var name = String(entry.name);
    if (!image.load(entry.name) && name !== "fft0" && name !== "music0" && !/\.fbo$/.test(name)) {
        var placeholder = new Image();
        if (placeholder.load("_embedded/missingImage.png")) {
            placeholder.filename = entry.name;
            placeholder.placeholder = true;
            placeholder.problem = image.problem;
            image = placeholder;
        }
    }
    if (entry.video !== undefined) {
        var video = Utils.deepCopyJson(entry.video);
        if (!Utils.isObject(video)) {
            video = {};
        }
        video.ref = new Video();
        video.ref.load(entry.name);
        image.video = video;
    }
    return image;
};

Scene.prototype.processImageAnimation = function (animation) {
    animation.type = "image";
    var images = Utils.isArray(animation.image) ? animation.image : [animation.image];
    for (var i = 0; i < images.length; i++) {
        if (!Utils.isObject(images[i])) {
            images[i] = {name: images[i]};
        }
    }
    animation.image = images;

    var name = images[0].name;
    animation.ref = this.loadImageEntry(images[0]);
    animation.multiTexRef = [animation.ref];
    for (var j = 1; j < images.length; j++) {
        animation.multiTexRef.push(this.loadImageEntry(images[j]));
    }

    if (animation.perspective === undefined) {
        animation.perspective = "2d";
    }
    this.setDefaultAlign(animation);
    this.preprocessAnimationLists(animation);

    for (var k = 0; k < animation.multiTexRef.length; k++) {
        this.validateResourceLoaded(animation, animation.multiTexRef[k], "Could not load " + name);
    }
    this.loader.notifyResourceLoaded(name);
};

Scene.prototype.processTextAnimation = function (animation) {
    animation.ref = new Text();
    animation.type = "text";
    if (!Utils.isObject(animation.text)) {
        animation.text = {string: animation.text};
    }
    if (animation.text.perspective === undefined) {
        animation.text.perspective = "2d";
    }
    if (animation.text.perspective === "3d") {
        animation.clearDepthBuffer = animation.clearDepthBuffer === true ? 1 : 0;
    }
    if (animation.text.name !== undefined) {
        animation.ref.setFont(animation.text.name);
    }
    this.setDefaultAlign(animation);
    this.preprocessAnimationLists(animation);
};

Scene.prototype.processShadertoyAnimation = function (animation) {
    animation.type = "shadertoy";
    animation.ref = new Shadertoy();
    animation.ref.load(animation, this);
};

Scene.prototype.processFboAnimation = function (animation) {
    animation.type = "fbo";
    if (animation.fbo.name === undefined) {
        animation.fbo.name = "fbo";
    }
    animation.ref = new Fbo();
    animation.ref.init(animation.fbo.name, Fbo.optionsOf(animation.fbo));
    if (animation.ref.feedback && animation.fbo.action === "begin") {
        animation.feedbackClock = new FeedbackClock("Feedback frame buffer '" + animation.fbo.name + "'");
    }
    this.validateResourceLoaded(animation, animation.ref, "Could not load " + animation.fbo.name);
    this.loader.notifyResourceLoaded(animation.fbo.name);
};

Scene.prototype.processLightAnimation = function (animation) {
    animation.type = "light";
    animation.ref = new Light(animation.light.index);
    if (Utils.isArray(animation.position)) {
        this.setSyncFlag(animation, "position");
        this.preprocessList(animation, animation.position, {x: 0, y: 0, z: 1});
    }
    var colors = ["ambientColor", "diffuseColor", "specularColor"];
    for (var i = 0; i < colors.length; i++) {
        if (Utils.isArray(animation[colors[i]])) {
            this.setSyncFlag(animation, "color");
            this.preprocessColorList(animation, animation[colors[i]]);
        }
    }
};

Scene.prototype.processCameraAnimation = function (animation) {
    animation.type = "camera";
    animation.ref = new Camera();
    if (!Utils.isArray(animation.perspective)) {
        animation.perspective = [{}];
    }
    this.preprocessList(animation, animation.perspective,
        {fov: 45, aspect: getCameraAspectRatio(), near: 1, far: 1000});
    if (Utils.isArray(animation.position)) {
        this.preprocessList(animation, animation.position, {x: 0, y: 0, z: 2});
    }
    if (Utils.isArray(animation.target)) {
        this.preprocessList(animation, animation.target, {x: 0, y: 0, z: 0});
    }
    if (Utils.isArray(animation.up)) {
        this.preprocessList(animation, animation.up, {x: 0, y: 1, z: 0});
    }
    this.setSyncFlag(animation, "perspective");
    this.setSyncFlag(animation, "position");
    this.setSyncFlag(animation, "target");
    this.setSyncFlag(animation, "up");
    this.processCameraTracks(animation);
};

// The values a camera definition with `tracks: true` reads from GNU Rocket tracks named
// "<camera>:<value>" (where the tool's fly camera keeps its shots).
Scene.CAMERA_TRACK_VALUES = ["pos.x", "pos.y", "pos.z", "target.x", "target.y", "target.z", "fov"];

Scene.prototype.processCameraTracks = function (animation) {
    if (animation.tracks === undefined || animation.tracks === false) {
        return;
    }
    var what = "Camera definition" + (animation.sourcePlace ? " at " + animation.sourcePlace : "") + " in scene '" +
        this.name + "'";
    if (animation.tracks !== true) {
        loggerWarning(what + ": 'tracks' is true or false, not " + Utils.toJsonString(animation.tracks) +
            "; its tracks are not read (write tracks: true to read them)");
        return;
    }
    if (typeof animation.camera !== "string" || animation.camera === "") {
        loggerWarning(what + ": 'tracks: true' needs the camera's name as a string, camera: \"name\"; its tracks are not read");
        return;
    }
    animation.cameraTracks = {};
    for (var i = 0; i < Scene.CAMERA_TRACK_VALUES.length; i++) {
        var value = Scene.CAMERA_TRACK_VALUES[i];
        animation.cameraTracks[value] = syncEditorGetTrack(animation.camera + ":" + value);
    }
};

// Everything one definition needs before it can be drawn (steps after the time rules).
Scene.prototype.processOneAnimation = function (animation) {
    if (Utils.isObject(animation.sync) && animation.sync.all === undefined) {
        animation.sync.all = true;
    }

    if (Utils.isObject(animation.shader)) {
        var programName = animation.shader.programName;
        animation.shader.ref = Shader.load(animation.shader);
        this.validateResourceLoaded(animation, animation.shader.ref, "Could not load shader program " + programName);
        this.loader.notifyResourceLoaded(programName);
    }

    if (animation.shadertoy !== undefined) {
        this.processShadertoyAnimation(animation);
    } else if (animation.object !== undefined || animation.objectFunction !== undefined) {
        this.processObjectAnimation(animation);
    } else if (animation.image !== undefined) {
        this.processImageAnimation(animation);
    } else if (animation.text !== undefined) {
        this.processTextAnimation(animation);
    } else if (Utils.isObject(animation.fbo)) {
        this.processFboAnimation(animation);
    } else if (Utils.isObject(animation.light)) {
        this.processLightAnimation(animation);
    } else if (animation.camera !== undefined) {
        this.processCameraAnimation(animation);
    }

    if (animation.initFunction !== undefined) {
        Utils.evaluateVariable(animation, animation.initFunction);
        this.loader.notifyResourceLoaded(animation.initFunction);
    }
};

Scene.prototype.processAnimation = function () {
    this.animationLayers = this.loader.sortArray(this.animationLayers);
    if (this.initFunction !== undefined) {
        try {
            Utils.evaluateVariable(this, this.initFunction);
        } catch (e) {
            windowSetTitle("SCRIPT ERROR");
            loggerError("SCRIPT ERROR: initFunction of scene '" + this.name + "' failed: " + e);
        }
    }

    var input = new Input();
    var nextStart = 0;
    var nextDuration = 0;
    for (var layer in this.animationLayers) {
        var animations = this.animationLayers[layer];
        for (var i = 0; i < animations.length; i++) {
            input.pollEvents();
            if (input.isUserExit()) {
                return;
            }

            var animation = animations[i];
            // One failing definition must not stop the others from loading; its message names
            // the scene and layer and the definition follows as JSON.
            try {
                Utils.setTimeVariables(animation, nextStart, undefined, nextDuration);
                this.processOneAnimation(animation);
            } catch (e) {
                this.setAnimationError(animation, "SCRIPT", "Could not process animation in scene '" + this.name +
                    "', layer '" + layer + "': " + e);
            }
            if (typeof animation.end === "number" && typeof animation.duration === "number") {
                nextStart = animation.end;
                nextDuration = animation.duration;
            }

            if (graphicsHandleErrors() === 1 && animation.error === undefined) {
                animation.error = "Graphics handling error occurred during loading";
                loggerWarning("Graphics error in: " + Utils.toJsonString(animation));
            }
        }
    }
};

// Runs the deinitFunction of every definition without an error, in layer order.
Scene.prototype.deinitAnimation = function () {
    for (var layer in this.animationLayers) {
        var animations = this.animationLayers[layer];
        for (var i = 0; i < animations.length; i++) {
            var animation = animations[i];
            if (animation.error !== undefined || animation.deinitFunction === undefined) {
                continue;
            }
            try {
                Utils.evaluateVariable(animation, animation.deinitFunction);
            } catch (e) {
                loggerError("SCRIPT ERROR: deinitFunction in scene '" + this.name + "', layer '" + layer + "' failed: " + e);
            }
        }
    }
};
