/*
 * Effect.js - runs the demo class.
 *
 * The engine defines `var Demo = function() {}` before Demo.js runs, then calls
 * Effect.init("Demo") after it, Effect.run("Demo") every frame and Effect.deinit("Demo") when
 * the demo is unloaded or reloaded. A demo therefore looks like this:
 *
 *     Demo.prototype.init = function() {
 *         this.loader.setScene("main");            // optional: scenes render into their own FBO
 *         this.loader.addAnimation({start: 0, duration: 10, image: "logo.png"});
 *     };
 *
 * Optional methods: postInit() runs after init() and must then call
 * this.loader.processAnimation() itself; run() replaces the default drawing (it usually calls
 * this.player.drawAnimation(this.loader)); deinit() replaces the default clean-up.
 */

var Effect = function () {
};

Effect.effects = [];
Effect.generation = 0;

// Warnings already given about pushes an effect left behind, so each is logged once.
Effect.stackWarnings = {};

Effect.init = function (name) {
    // Global eval: the name is a constructor in the global scope.
    var effect = (0, eval)("new " + name);
    if (effect.loader === undefined) {
        effect.loader = new Loader();
    }
    if (effect.player === undefined) {
        effect.player = new Player();
    }
    Effect.effects[name] = effect;
    delete Effect.stackWarnings[name];
    // The tool's timeline asks for its summary again when this changes.
    Effect.generation++;

    if (typeof effect.init === "function") {
        effect.init();
    }
    if (typeof effect.postInit === "function") {
        effect.postInit();
    } else {
        effect.loader.processAnimation();
    }
    // Again: the timeline may have read the definitions while they loaded.
    Effect.generation++;
};

// Draws one frame. Whatever the frame pushed onto the engine's matrix, state, frame buffer or
// shader stacks and did not pop is popped at its end, also when the frame throws, so an
// unbalanced or failing script cannot make them grow from frame to frame.
Effect.run = function (name) {
    var effect = Effect.effects[name];
    if (effect === undefined) {
        throw new Error("Effect '" + name + "' is not initialized (its script or its init failed: the first error in the log says why)");
    }

    var mark = BindStack.mark();
    var completed = false;
    try {
        if (typeof effect.run === "function") {
            effect.run();
        } else {
            effect.player.drawAnimation(effect.loader);
        }
        completed = true;
    } finally {
        var leftovers = BindStack.unwind(mark, false);
        if (completed && leftovers.length > 0) {
            var warning = "Effect '" + name + "' left pushed: " + BindStack.describe(leftovers) + "; popped them";
            if (Effect.stackWarnings[name] !== warning) {
                Effect.stackWarnings[name] = warning;
                loggerWarning(warning);
            }
        }
    }
};

Effect.deinit = function (name) {
    var effect = Effect.effects[name];
    if (effect === undefined) {
        return;
    }
    try {
        if (typeof effect.deinit === "function") {
            effect.deinit();
        } else {
            effect.loader.deinitAnimation();
        }
    } finally {
        delete Effect.effects[name];
    }
};

// What the tool's timeline shows of every effect, as JSON: where its timeline places each scene,
// and each definition's span, layer, kind and place in the demo's script. The scene frame buffer
// pair the framework adds itself is left out: the author did not write it.
Effect.timelineSummary = function () {
    var summary = {scenes: [], definitions: []};
    var evaluated = function (element, value, fallback) {
        try {
            var number = Utils.evaluateVariable(element, value);
            return typeof number === "number" && isFinite(number) ? number : fallback;
        } catch (e) {
            return fallback;
        }
    };
    for (var effectName in Effect.effects) {
        var loader = Effect.effects[effectName].loader;
        for (var timelineLayer in loader.timeline) {
            var elements = loader.timeline[timelineLayer];
            for (var i = 0; i < elements.length; i++) {
                var start = evaluated(elements[i], elements[i].start, 0);
                var scene = elements[i].scene;
                summary.scenes.push({effect: effectName, name: Utils.isString(scene) ? scene : "(code)",
                    layer: parseInt(timelineLayer, 10) || 0, start: start,
                    end: start + evaluated(elements[i], elements[i].duration, 0)});
            }
        }
        for (var sceneName in loader.scenes) {
            var sceneObject = loader.scenes[sceneName];
            var layers = sceneObject.animationLayers;
            for (var layer in layers) {
                for (var j = 0; j < layers[layer].length; j++) {
                    var animation = layers[layer][j];
                    var framework = Utils.isObject(animation.fbo) && animation.fbo.name === sceneObject.fboName;
                    if (framework || !Utils.isString(animation.sourcePlace) || animation.sourcePlace.indexOf("_embedded/") === 0) {
                        continue;
                    }
                    summary.definitions.push({effect: effectName, scene: sceneName, layer: parseInt(layer, 10) || 0,
                        index: j, start: typeof animation.start === "number" ? animation.start : 0,
                        end: typeof animation.end === "number" ? animation.end : 0,
                        kind: Effect.definitionKind(animation), label: Effect.definitionLabel(animation),
                        place: animation.sourcePlace});
                }
            }
        }
    }
    return JSON.stringify(summary);
};

// The kind of a definition, told by its keys in the order the scene reads them.
Effect.definitionKind = function (animation) {
    if (animation.shadertoy !== undefined) {
        return "shadertoy";
    }
    if (animation.object !== undefined || animation.objectFunction !== undefined) {
        return "model";
    }
    if (animation.image !== undefined) {
        var images = Utils.isArray(animation.image) ? animation.image : [animation.image];
        for (var i = 0; i < images.length; i++) {
            var name = Utils.isObject(images[i]) ? images[i].name : images[i];
            if (Utils.isString(name) && /\.ogv$/i.test(name)) {
                return "video";
            }
        }
        return animation.shader !== undefined ? "shader pass" : "image";
    }
    if (animation.text !== undefined) {
        return "text";
    }
    if (Utils.isObject(animation.fbo)) {
        return animation.shader !== undefined ? "shader pass" : "frame buffer";
    }
    if (Utils.isObject(animation.light)) {
        return "light";
    }
    if (animation.camera !== undefined) {
        return "camera";
    }
    return "function";
};

Effect.definitionLabel = function (animation) {
    var named = function (value) {
        if (Utils.isArray(value)) {
            value = value[0];
        }
        if (Utils.isObject(value)) {
            value = value.name;
        }
        return Utils.isString(value) ? value : "";
    };
    var shadertoy = Utils.isObject(animation.shadertoy) && Utils.isObject(animation.shadertoy.image) ? animation.shadertoy.image.file : undefined;
    var label = named(shadertoy) || named(animation.object) || named(animation.image) || named(animation.fbo) ||
        (Utils.isObject(animation.text) ? named(animation.text.string) || String(animation.text.string || "") : "");
    if (animation.shader !== undefined && Utils.isObject(animation.shader)) {
        label += (label ? " + " : "") + "shader " + animation.shader.programName;
    }
    return label;
};

// The values the framework gives one definition (summary's effect, scene, layer and index) at the
// scene's time `time`, as JSON: position, scale, angle, pivot, colour and the shader variables.
Effect.definitionProperties = function (effectName, sceneName, layer, index, time) {
    var effect = Effect.effects[effectName];
    var properties = {};
    if (effect === undefined || !Object.prototype.hasOwnProperty.call(effect.loader.scenes, sceneName)) {
        return JSON.stringify(properties);
    }
    var layers = effect.loader.scenes[sceneName].animationLayers;
    var animation;
    for (var layerName in layers) {
        if ((parseInt(layerName, 10) || 0) === layer) {
            animation = layers[layerName][index];
        }
    }
    if (animation === undefined) {
        return JSON.stringify(properties);
    }
    var player = effect.player;
    var read = function (name, calculate) {
        try {
            properties[name] = calculate();
        } catch (e) {
            properties[name] = "error: " + e;
        }
    };
    read("position", function () { return player.calculatePositionAnimation(time, animation); });
    read("scale", function () { return player.calculateScaleAnimation(time, animation); });
    read("angle", function () { return player.calculateAngleAnimation(time, animation); });
    read("pivot", function () { return player.calculatePivotAnimation(time, animation); });
    read("color", function () { return player.calculateColorAnimation(time, animation); });
    if (Utils.isObject(animation.shader) && Utils.isArray(animation.shader.variable)) {
        var variables = {};
        for (var i = 0; i < animation.shader.variable.length; i++) {
            var variable = animation.shader.variable[i];
            if (!Utils.isObject(variable) || !Utils.isString(variable.name)) {
                continue;
            }
            try {
                var value = variable.value;
                if (Utils.isString(value)) {
                    value = Utils.evaluateVariable(animation, value);
                } else if (Utils.isArray(value)) {
                    value = value.map(function (v) { return Utils.evaluateVariable(animation, v); });
                }
                variables[variable.name] = value;
            } catch (e) {
                variables[variable.name] = "error: " + e;
            }
        }
        properties.shader = variables;
    }
    return JSON.stringify(properties);
};
