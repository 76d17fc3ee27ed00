/*
 * Player.js - draws the prepared animation definitions at the current time.
 *
 * Every frame: the timeline elements active at the timer time select the scenes to draw (in
 * timeline layer order); each scene is drawn at its scene time (timer time minus the element's
 * start, or the element's own `time` minus its start). In a scene, every definition whose
 * start <= scene time < end is drawn, lowest layer first, in this order:
 *
 *     1. colour reset to opaque white
 *     2. sync progress (Sync.calculateAnimationSync)
 *     3. shader on, uniforms set
 *     4. the drawing of its kind
 *     5. runFunction
 *     6. shader off
 *     7. error state: an OpenGL error is noted in `error`; a clean frame clears `error`
 *
 * A definition whose code throws does not stop the frame: whatever it left pushed on the
 * engine's stacks is popped, the error is logged once (again only when the message changes)
 * and stored in `error`, and the next definition is drawn. Each scene ends with the matrix,
 * state, frame buffer and shader stacks as they were when it began.
 *
 * The engine walks each layer (the native drawAnimationLayer): it skips definitions outside
 * their span and takes the steps above itself for plain pictures, calling the same globals;
 * every other definition comes back to drawDefinition.
 *
 * Sections: the frame and its scenes (drawAnimation, drawTimelineElement, drawSceneAnimation);
 * one definition's steps (drawDefinition, definitionFailed, finishDefinition); animated lists
 * (calculate...Animation); the drawing of each kind (drawImageAnimation ... drawCameraAnimation).
 */

var Player = function () {
};

Player.prototype.drawAnimation = function (loader) {
    var time = new Timer().getTimeInSeconds();
    // Until a camera definition draws in this frame, none moves the camera.
    setCameraName("");
    for (var layer in loader.timeline) {
        var elements = loader.timeline[layer];
        for (var i = 0; i < elements.length; i++) {
            this.drawTimelineElement(loader, elements[i], time);
        }
    }
};

Player.prototype.drawTimelineElement = function (loader, element, time) {
    try {
        var start = Utils.evaluateVariable(element, element.start);
        var duration = Utils.evaluateVariable(element, element.duration);
        if (start <= time && time < start + duration) {
            var sceneName = Utils.evaluateVariable(element, element.scene);
            var referenceTime = element.time !== undefined ? Utils.evaluateVariable(element, element.time) : time;
            if (!Object.prototype.hasOwnProperty.call(loader.scenes, sceneName)) {
                throw new Error("Scene not found '" + sceneName + "'");
            }
            this.drawSceneAnimation(loader.scenes[sceneName], referenceTime - start);
        }
        delete element.error;
    } catch (e) {
        var message = String(e);
        if (element.error !== message) {
            element.error = message;
            loggerError("Timeline error: " + message + ", element: " + Utils.toJsonString(element));
        }
    }
};

Player.prototype.drawSceneAnimation = function (scene, time) {
    var mark = BindStack.mark();
    glPushMatrix();
    glPushAttrib(GL_CURRENT_BIT);
    try {
        // The engine walks each layer: definitions outside their span cost no script, and plain
        // pictures take drawDefinition's steps natively, unless a demo replaced those steps.
        var plainNatively = this.drawDefinition === Player.BUILT_IN_DRAW_DEFINITION &&
            this.drawImageAnimation === Player.BUILT_IN_DRAW_IMAGE_ANIMATION;
        for (var layer in scene.animationLayers) {
            drawAnimationLayer(this, scene, layer, scene.animationLayers[layer], time, plainNatively);
        }
    } finally {
        // Pops the state and the matrix pushed above, after anything still pushed above them.
        var leftovers = BindStack.unwind(mark, false);
        if (leftovers.length > 2) {
            var warning = "Scene '" + scene.name + "' left pushed: " +
                BindStack.describe(leftovers.slice(2)) + "; popped them";
            if (scene.stackWarning !== warning) {
                scene.stackWarning = warning;
                loggerWarning(warning);
            }
        }
    }
};

// Steps 1 to 7 of the file comment for one definition.
Player.prototype.drawDefinition = function (scene, layer, animation, time) {
    var mark = BindStack.mark();
    var failed = false;
    try {
        glColor4f(1, 1, 1, 1);
        // Most definitions have no sync: the call would return at once.
        if (animation.sync !== undefined) {
            Sync.calculateAnimationSync(time, animation);
        }
        if (animation.shader !== undefined) {
            Shader.enableShader(animation);
        }

        switch (animation.type) {
        case "image":
            this.drawImageAnimation(time, animation);
            break;
        case "text":
            this.drawTextAnimation(time, animation);
            break;
        case "object":
            this.drawObjectAnimation(time, animation);
            break;
        case "fbo":
            this.drawFboAnimation(time, animation);
            break;
        case "shadertoy":
            animation.ref.draw(time, animation);
            break;
        case "light":
            this.drawLightAnimation(time, animation);
            break;
        case "camera":
            this.drawCameraAnimation(time, animation);
            break;
        }

        if (animation.runFunction !== undefined) {
            Utils.evaluateVariable(animation, animation.runFunction);
        }
        if (animation.shader !== undefined) {
            Shader.disableShader(animation);
        }
    } catch (e) {
        failed = true;
        this.definitionFailed(scene, layer, animation, mark, e);
    }
    this.finishDefinition(animation, failed, graphicsHandleErrors() === 1);
};

// A definition's drawing threw `e`: pops what it left pushed since `mark`, logs the error once.
Player.prototype.definitionFailed = function (scene, layer, animation, mark, e) {
    BindStack.unwind(mark, true);
    var message = String(e);
    if (animation.error !== message) {
        animation.error = message;
        loggerError("SCRIPT ERROR: animation in scene '" + scene.name + "', layer '" + layer + "'" +
            (animation.sourcePlace ? " (defined at " + animation.sourcePlace + ")" : "") + ": " + message);
        reportDefinitionProblem(animation.sourcePlace || "", "while drawing: " + message, true);
        loggerDebug("ERROR JSON: " + Utils.toJsonString(animation));
    }
};

// Step 7: the error state after a definition was drawn.
Player.prototype.finishDefinition = function (animation, failed, graphicsFailed) {
    if (graphicsFailed) {
        if (animation.error === undefined) {
            animation.error = "Graphics handling error occurred runtime";
            loggerWarning("Graphics error in: " + Utils.toJsonString(animation));
        }
    } else if (!failed && animation.error !== undefined) {
        delete animation.error;
        definitionProblemSolved(animation.sourcePlace || "");
    }
};

/*
 * Evaluating animated lists. `calculateListAnimation` starts from `defaults`, takes the first
 * primitive's values, then lets every later primitive whose start has passed move the values
 * towards its own with the native `interpolate` (which clamps the progress to 0...1). With a
 * sync whose flag `syncKind` is set, the time is the point start + duration * progress of the
 * animation instead of the scene time.
 */
Player.prototype.calculateListAnimation = function (time, animation, list, defaults, syncKind) {
    // Natively: it runs for every animated property of every definition every frame.
    return evaluateAnimationList(time, animation, list, defaults, syncKind);
};

// The starting values of each animated kind. Shared by every frame, so frozen: only ever read.
Player.COLOR_DEFAULTS = Object.freeze({r: 255, g: 255, b: 255, a: 255});
Player.ANGLE_DEFAULTS = Object.freeze({degreesX: 0, degreesY: 0, degreesZ: 0, x: 1, y: 1, z: 1});
Player.SCALE_DEFAULTS = Object.freeze({x: 1, y: 1, z: 1});
Player.ORIGIN_DEFAULTS = Object.freeze({x: 0, y: 0, z: 0});
Player.LIGHT_POSITION_DEFAULTS = Object.freeze({x: 0, y: 0, z: 1});
Player.CAMERA_POSITION_DEFAULTS = Object.freeze({x: 0, y: 0, z: 2});
Player.CAMERA_UP_DEFAULTS = Object.freeze({x: 0, y: 1, z: 0});

// Colour {r, g, b, a} (0...255) of `list`, the definition's `color` by default.
Player.prototype.calculateColorAnimation = function (time, animation, list) {
    if (list === undefined) {
        list = animation.color;
    }
    return this.calculateListAnimation(time, animation, list, Player.COLOR_DEFAULTS, "color");
};

Player.prototype.calculateAngleAnimation = function (time, animation) {
    return this.calculateListAnimation(time, animation, animation.angle, Player.ANGLE_DEFAULTS, "angle");
};

Player.prototype.calculateScaleAnimation = function (time, animation) {
    return this.calculateListAnimation(time, animation, animation.scale, Player.SCALE_DEFAULTS, "scale");
};

Player.prototype.calculatePositionAnimation = function (time, animation) {
    return this.calculateListAnimation(time, animation, animation.position, Player.ORIGIN_DEFAULTS, "position");
};

Player.prototype.calculatePivotAnimation = function (time, animation) {
    return this.calculateListAnimation(time, animation, animation.pivot, Player.ORIGIN_DEFAULTS, "pivot");
};

Player.prototype.calculatePerspectiveAnimation = function (time, animation) {
    var list = animation.perspective;
    // The camera's aspect ratio is only asked for when no primitive gives one.
    var hasAspect = Utils.isArray(list) && list.length > 0 && list[0].aspect !== undefined;
    return this.calculateListAnimation(time, animation, list,
        {fov: 45, aspect: hasAspect ? 0 : getCameraAspectRatio(), near: 1, far: 1000}, "perspective");
};

// {x, y, z} of any coordinate list; with `animation` and `syncKind` the list follows that sync
// flag of the animation. Only x, y and z of the caller's `defaults` count.
Player.prototype.calculate3dCoordinateAnimation = function (time, list, defaults, animation, syncKind) {
    return this.calculateListAnimation(time, animation, list,
        {x: defaults.x, y: defaults.y, z: defaults.z}, syncKind);
};

// Images are most of what demos draw, so the work goes to the natives directly instead of
// through the Image wrapper's methods: a plain picture (one texture, no video, none of the
// settings that only warn) is one call for its perspective, lists and draw.
Player.prototype.drawImageAnimation = function (time, animation) {
    var ref = animation.ref;
    var textures = animation.multiTexRef;
    if (textures.length === 1 && textures[0].video === undefined && animation.additive === undefined &&
        animation.canvasWidth === undefined && animation.uv === undefined && animation.pivot === undefined) {
        drawTextureAnimation(ref.ptr, time, animation);
        return;
    }
    if (animation.additive === true) {
        ref.setBlendFunc(gl.SRC_ALPHA, gl.ONE);
    }
    setTexturePerspective3d(ref.ptr, animation.perspective === "3d" ? 1 : 0);
    if (animation.canvasWidth !== undefined && animation.canvasHeight !== undefined) {
        ref.setCanvasDimensions(Utils.evaluateVariable(animation, animation.canvasWidth),
            Utils.evaluateVariable(animation, animation.canvasHeight));
    }
    if (animation.uv !== undefined) {
        var uv = animation.uv;
        ref.setUvDimensions(Utils.evaluateVariable(animation, uv.uMin), Utils.evaluateVariable(animation, uv.vMin),
            Utils.evaluateVariable(animation, uv.uMax), Utils.evaluateVariable(animation, uv.vMax));
    }

    var i;
    for (i = 1; i < textures.length; i++) {
        ref.setUnitTexture(i, textures[i].ptr);
    }

    if (animation.pivot !== undefined) {
        var pivot = this.calculatePivotAnimation(time, animation);
        ref.setPivot(pivot.x, pivot.y, pivot.z);
    }
    // Angle (when given), scale, position (when given), alignment (when given) and colour, from
    // the same lists and defaults as calculateAngleAnimation and the others.
    setTextureAnimation(ref.ptr, time, animation);

    for (i = 0; i < textures.length; i++) {
        var video = textures[i].video;
        if (video === undefined) {
            continue;
        }
        // The video measures its start against the timer time; `start` is scene time, and the
        // scene's time 0 was the timer time minus `time`.
        video.ref.setStartTime(animation.start + new Timer().getTimeInSeconds() - time);
        if (video.speed !== undefined) {
            video.ref.setSpeed(Utils.evaluateVariable(animation, video.speed));
        }
        if (video.fps !== undefined) {
            video.ref.setFps(Utils.evaluateVariable(animation, video.fps));
        }
        if (video.loop !== undefined) {
            video.ref.setLoop(Utils.evaluateVariable(animation, video.loop));
        }
        if (!video.playing) {
            video.ref.play();
            video.playing = true;
        }
        video.ref.draw();
    }

    // Through the wrapper: it draws with the blending chosen above and puts the usual back.
    ref.draw();
    ref.setDefaults();
};

// The steps drawAnimationLayer takes natively for plain pictures; a player whose steps differ
// draws every definition through its own.
Player.BUILT_IN_DRAW_DEFINITION = Player.prototype.drawDefinition;
Player.BUILT_IN_DRAW_IMAGE_ANIMATION = Player.prototype.drawImageAnimation;

Player.prototype.drawTextAnimation = function (time, animation) {
    var ref = animation.ref;
    var text = animation.text;
    ref.setDefaults();
    ref.setValue(Utils.evaluateVariable(animation, text.string));

    if (animation.pivot !== undefined) {
        var pivot = this.calculatePivotAnimation(time, animation);
        ref.setPivot(pivot.x, pivot.y, pivot.z);
    }
    if (animation.angle !== undefined) {
        var angle = this.calculateAngleAnimation(time, animation);
        ref.setRotation(angle.degreesX, angle.degreesY, angle.degreesZ);
    }
    var scale = this.calculateScaleAnimation(time, animation);
    ref.setScale(scale.x, scale.y, scale.z);

    var perspective2d = text.perspective === "2d";
    if (animation.position !== undefined) {
        var position = this.calculatePositionAnimation(time, animation);
        ref.setPosition(position.x, position.y, perspective2d ? 0 : position.z);
    }
    if (perspective2d && animation.align !== undefined) {
        ref.setCenterAlignment(animation.align);
    }

    if (text.name !== undefined) {
        ref.setFont(text.name);
    }
    var color = this.calculateColorAnimation(time, animation);
    ref.setColor(color.r, color.g, color.b, color.a);

    if (perspective2d) {
        ref.setPerspective2d(true);
    } else {
        if (animation.clearDepthBuffer) {
            new Graphics().clearDepthBuffer();
        }
        ref.setPerspective2d(false);
    }

    ref.draw();
    ref.setDefaults();
};

Player.prototype.drawObjectAnimation = function (time, animation) {
    var ref = animation.ref;
    setPerspective3d(1);

    if (Utils.isObject(animation.nodes)) {
        for (var nodeKey in animation.nodes) {
            var node = animation.nodes[nodeKey];
            if (!Utils.isObject(node)) {
                continue;
            }
            var nodeName = Utils.evaluateVariable(animation, nodeKey);
            if (node.position !== undefined) {
                var nodePosition = this.calculatePositionAnimation(time, node);
                ref.setNodePosition(nodeName, nodePosition.x, nodePosition.y, nodePosition.z);
            }
            if (node.scale !== undefined) {
                var nodeScale = this.calculateScaleAnimation(time, node);
                ref.setNodeScale(nodeName, nodeScale.x, nodeScale.y, nodeScale.z);
            }
            if (node.angle !== undefined) {
                var nodeAngle = this.calculateAngleAnimation(time, node);
                ref.setNodeRotation(nodeName, nodeAngle.degreesX, nodeAngle.degreesY, nodeAngle.degreesZ,
                    nodeAngle.x, nodeAngle.y, nodeAngle.z);
            }
        }
    }

    if (animation.position !== undefined) {
        var position = this.calculatePositionAnimation(time, animation);
        ref.setPosition(position.x, position.y, position.z);
    }
    if (animation.pivot !== undefined) {
        var pivot = this.calculatePivotAnimation(time, animation);
        ref.setPivot(pivot.x, pivot.y, pivot.z);
    }
    if (animation.angle !== undefined) {
        var angle = this.calculateAngleAnimation(time, animation);
        ref.setRotation(angle.degreesX, angle.degreesY, angle.degreesZ, angle.x, angle.y, angle.z);
    }
    if (animation.scale !== undefined) {
        var scale = this.calculateScaleAnimation(time, animation);
        ref.setScale(scale.x, scale.y, scale.z);
    }
    if (animation.color !== undefined) {
        var color = this.calculateColorAnimation(time, animation);
        ref.setColor(color.r, color.g, color.b, color.a);
    }

    ref.setCameraName(animation.camera);
    var frame = animation.frame !== undefined ? Utils.evaluateVariable(animation, animation.frame) :
        (time - animation.start) * animation.fps;
    ref.setFps(frame);
    ref.setClearDepthBuffer(animation.clearDepthBuffer);

    var custom = Utils.isObject(animation.shape) && animation.shape.type === "CUSTOM";
    var matrix = new TransformationMatrix();
    if (custom) {
        matrix.push();
    }
    try {
        if (animation.clearDepthBuffer) {
            new Graphics().clearDepthBuffer();
        }
        ref.draw();
        // Runs with the object's transform on the model matrix.
        if (animation.objectFunction !== undefined) {
            Utils.evaluateVariable(animation, animation.objectFunction);
        }
    } finally {
        if (custom) {
            matrix.pop();
        }
    }
};

Player.prototype.drawFboAnimation = function (time, animation) {
    var ref = animation.ref;
    var fbo = animation.fbo;
    if (Utils.isArray(fbo.dimension) && fbo.dimension.length > 0) {
        var dimension = fbo.dimension[0];
        var x = dimension.x !== undefined ? Utils.evaluateVariable(dimension, dimension.x) : 1;
        var y = dimension.y !== undefined ? Utils.evaluateVariable(dimension, dimension.y) : 1;
        ref.setRenderDimensions(x, y);
    }

    switch (fbo.action) {
    case "begin":
        if (animation.feedbackClock !== undefined) {
            var step = animation.feedbackClock.step(time - animation.start);
            if (step === "restart") {
                ref.restartFeedback();
            } else if (step === "same") {
                ref.stepFeedbackBack();
            }
        }
        // This bind is meant to outlast the definition (its "unbind" comes later).
        var mark = BindStack.mark();
        ref.bind();
        BindStack.keepSince(mark);
        ref.updateViewport();
        break;
    case "unbind":
        ref.unbind();
        ref.updateViewport();
        break;
    case "end":
        ref.unbind();
        ref.updateViewport();
        if (ref.color !== undefined) {
            ref.color.draw();
        }
        break;
    case "draw":
        ref.bindTextures();
        new Graphics().setColor(1, 1, 1, 1);
        if (ref.color !== undefined) {
            ref.color.setSizeToScreenSize();
            ref.color.draw();
        }
        ref.unbindTextures();
        break;
    }
};

Player.prototype.drawLightAnimation = function (time, animation) {
    var ref = animation.ref;
    var light = animation.light;
    if (light.action === "begin") {
        ref.enable();
    } else if (light.action === "end") {
        ref.disable();
    }

    if (animation.lightType !== undefined) {
        ref.setType(animation.lightType);
    }
    if (animation.generateShadowMap !== undefined) {
        ref.setGenerateShadowMap(animation.generateShadowMap);
    }
    var color;
    if (animation.ambientColor !== undefined) {
        color = this.calculateColorAnimation(time, animation, animation.ambientColor);
        ref.setAmbientColor(color.r, color.g, color.b, color.a);
    }
    if (animation.diffuseColor !== undefined) {
        color = this.calculateColorAnimation(time, animation, animation.diffuseColor);
        ref.setDiffuseColor(color.r, color.g, color.b, color.a);
    }
    if (animation.specularColor !== undefined) {
        color = this.calculateColorAnimation(time, animation, animation.specularColor);
        ref.setSpecularColor(color.r, color.g, color.b, color.a);
    }
    if (animation.position !== undefined) {
        var position = this.calculateListAnimation(time, animation, animation.position,
            Player.LIGHT_POSITION_DEFAULTS, "position");
        ref.setPosition(position.x, position.y, position.z);
    }
    if (Utils.isArray(animation.direction) && animation.direction.length > 0) {
        // Only the first primitive counts, and it gives all three coordinates.
        var direction = animation.direction[0];
        ref.setDirection(Utils.evaluateVariable(direction, direction.x), Utils.evaluateVariable(direction, direction.y),
            Utils.evaluateVariable(direction, direction.z));
    } else if (animation.lightRelativePosition !== undefined) {
        getObjectFromMemory(animation.lightRelativePosition);
    }
};

// The value of a camera definition's track (`tracks: true`) where its keys have begun, else `value`.
Player.cameraTrackValue = function (animation, name, value) {
    var tracks = animation.cameraTracks;
    if (tracks === undefined) {
        return value;
    }
    var keyed = syncEditorGetTrackKeyedValue(tracks[name].ptr);
    // A track file can hold anything: a value that is no number would make every 3D matrix one.
    return keyed === undefined || !isFinite(keyed) ? value : keyed;
};

// `point` ({x, y, z}, or undefined where the definition sets none) with the definition's tracks
// "<prefix>.x", "<prefix>.y", "<prefix>.z" over it where their keys have begun.
Player.cameraTrackPoint = function (animation, prefix, point, defaults) {
    if (animation.cameraTracks === undefined) {
        return point;
    }
    var x = Player.cameraTrackValue(animation, prefix + ".x", undefined);
    var y = Player.cameraTrackValue(animation, prefix + ".y", undefined);
    var z = Player.cameraTrackValue(animation, prefix + ".z", undefined);
    if (x === undefined && y === undefined && z === undefined) {
        return point;
    }
    var base = point !== undefined ? point : defaults;
    return {x: x !== undefined ? x : base.x, y: y !== undefined ? y : base.y, z: z !== undefined ? z : base.z};
};

Player.prototype.drawCameraAnimation = function (time, animation) {
    var ref = animation.ref;
    ref.setName(animation.camera);
    if (animation.perspective !== undefined) {
        var perspective = this.calculatePerspectiveAnimation(time, animation);
        ref.setPerspective(Player.cameraTrackValue(animation, "fov", perspective.fov), perspective.aspect,
            perspective.near, perspective.far);
    }
    var position = animation.position === undefined ? undefined : this.calculateListAnimation(time, animation,
        animation.position, Player.CAMERA_POSITION_DEFAULTS, "position");
    position = Player.cameraTrackPoint(animation, "pos", position, Player.CAMERA_POSITION_DEFAULTS);
    if (position !== undefined) {
        ref.setPosition(position.x, position.y, position.z);
    }
    var target = animation.target === undefined ? undefined : this.calculateListAnimation(time, animation,
        animation.target, Player.ORIGIN_DEFAULTS, "target");
    target = Player.cameraTrackPoint(animation, "target", target, Player.ORIGIN_DEFAULTS);
    if (target !== undefined) {
        ref.setLookAt(target.x, target.y, target.z);
    }
    if (animation.up !== undefined) {
        var up = this.calculateListAnimation(time, animation, animation.up, Player.CAMERA_UP_DEFAULTS, "up");
        ref.setUpVector(up.x, up.y, up.z);
    }

    ref.setPositionObject();
    if (animation.positionObject !== undefined) {
        ref.setPositionObject(animation.positionObject.ptr);
    } else if (animation.cameraRelativePosition !== undefined) {
        getObjectFromMemory(animation.cameraRelativePosition);
    }
    ref.setTargetObject();
    if (animation.targetObject !== undefined) {
        ref.setTargetObject(animation.targetObject.ptr);
    } else if (animation.cameraRelativeTarget !== undefined) {
        getObjectFromMemory(animation.cameraRelativeTarget);
    }

    new Graphics().viewReset();
};
