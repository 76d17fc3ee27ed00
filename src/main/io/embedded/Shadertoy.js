/*
 * Shadertoy.js - a Shadertoy effect, multipass included, as one animation definition:
 *
 *     {start: 0, duration: 30, layer: 1, shadertoy: {
 *         common: "toy/common.fs",                                  // optional: put in front of every pass
 *         bufferA: {file: "toy/bufferA.fs", channels: ["bufferA", "keyboard"]},
 *         bufferB: {file: "toy/bufferB.fs", channels: [{name: "bufferA", filter: "nearest"}], format: "rgba16f"},
 *         image: {file: "toy/image.fs", channels: ["bufferB", "logo.png", "music", "clip.ogv"]}
 *     }}
 *
 * Passes: bufferA to bufferD (any of them) drawn in that order, then image onto the scene's
 * target. Each is a file written for Shadertoy (mainImage, no main). `channels` lists iChannel0
 * to iChannel3 (null or left out: nothing); a channel is a name or {name, filter, wrap}:
 *     "bufferA" ... "bufferD"  that buffer: this frame's picture when it was drawn earlier in
 *                              the frame, the previous frame's when it is drawn later or is the
 *                              pass itself (every buffer keeps two pictures, as Shadertoy's do)
 *     "keyboard"               256 x 3: key held, pressed this frame, toggled (JavaScript key codes)
 *     "music"                  the song as Shadertoy's music input (spectrum and waveform rows)
 *     a file name              a picture (PNG) or an Ogg Theora video, playing from the start
 * filter "nearest", "linear" (default) or "mipmap"; wrap "clamp" (default) or "repeat".
 * A buffer's `format` is "rgba32f" (default, as Shadertoy's), "rgba16f" or "rgba8".
 *
 * The effect's clock: iTime is the time since the definition's start, iFrame counts its frames
 * from 0, iTimeDelta and iFrameRate are the step from its last frame. The buffers advance once
 * per drawn frame (a paused redraw draws the image pass only), so an export's frame n is what
 * playing from the start shows at n. A seek restarts the buffers from the seek point (said in the
 * log); `resimulate: true` draws the buffer passes of every frame from the start up to the seek
 * point instead, at `resimulateFps` (default 60) frames a second: exact for exports from any
 * start, at the cost of those frames.
 */

var Shadertoy = function () {
    this.name = undefined;
    this.passes = [];
    this.clock = undefined;
    this.videos = [];
    this.lastClock = undefined;
};

Shadertoy.BUFFERS = ["bufferA", "bufferB", "bufferC", "bufferD"];
Shadertoy.PASSES = Shadertoy.BUFFERS.concat(["image"]);
Shadertoy.KEYS = Shadertoy.PASSES.concat(["common", "name", "resimulate", "resimulateFps"]);
Shadertoy.PASS_KEYS = ["file", "channels", "format"];
Shadertoy.CHANNEL_KEYS = ["name", "filter", "wrap"];
Shadertoy.FILTERS = ["nearest", "linear", "mipmap"];
Shadertoy.WRAPS = ["clamp", "repeat"];
Shadertoy.VERTEX_SHADER = "_embedded/shadertoyPass.vs";

// Loads the passes of `animation.shadertoy`; errors go to the definition through `scene`, and
// whatever loaded plays.
Shadertoy.prototype.load = function (animation, scene) {
    var definition = animation.shadertoy;
    var self = this;
    var fail = function (message) {
        scene.setAnimationError(animation, "SHADERTOY", message);
    };
    var what = "Shadertoy definition" + (animation.sourcePlace ? " at " + animation.sourcePlace : "");
    if (!Utils.isObject(definition)) {
        fail("shadertoy must be an object naming the passes: {image: {file: \"image.fs\"}, bufferA: {...}}");
        return false;
    }
    Shadertoy.warnAboutKeys(definition, Shadertoy.KEYS, what);
    if (!Utils.isObject(definition.image) || !Utils.isString(definition.image.file)) {
        fail("shadertoy needs image: {file: \"<the image pass>.fs\"}");
        return false;
    }
    if (definition.common !== undefined && !Utils.isString(definition.common)) {
        fail("shadertoy.common must be a file name");
        return false;
    }
    this.name = Utils.isString(definition.name) ? definition.name : "shadertoy:" + definition.image.file;
    this.clock = new FeedbackClock("Shadertoy effect '" + this.name + "'");
    this.resimulate = definition.resimulate === true;
    this.resimulateFps = typeof definition.resimulateFps === "number" && definition.resimulateFps > 0 ?
        definition.resimulateFps : 60;

    // Every buffer first, so a channel can name a buffer defined after it. A buffer is sampled
    // with mipmaps only when a channel reading it asks for them: making them costs a pass.
    var buffers = {};
    var mipmapped = {};
    var i;
    for (i = 0; i < Shadertoy.PASSES.length; i++) {
        var key = Shadertoy.PASSES[i];
        var pass = definition[key];
        if (pass === undefined) {
            continue;
        }
        if (!Utils.isObject(pass) || !Utils.isString(pass.file)) {
            fail("shadertoy." + key + " must be {file: \"<pass>.fs\", channels: [...]}");
            continue;
        }
        Shadertoy.warnAboutKeys(pass, Shadertoy.PASS_KEYS, what + ", pass " + key);
        var channels = Utils.isArray(pass.channels) ? pass.channels : [];
        if (pass.channels !== undefined && !Utils.isArray(pass.channels)) {
            fail("shadertoy." + key + ".channels must be an array: iChannel0 first");
        }
        for (var c = 0; c < channels.length; c++) {
            if (Utils.isObject(channels[c]) && channels[c].filter === "mipmap") {
                mipmapped[channels[c].name] = true;
            }
        }
        if (key !== "image") {
            buffers[key] = pass;
        }
    }
    for (var bufferName in buffers) {
        var fbo = new Fbo();
        var format = buffers[bufferName].format !== undefined ? buffers[bufferName].format : "rgba32f";
        fbo.init(this.name + ":" + bufferName, {feedback: true, format: format, filter: mipmapped[bufferName] ? "mipmap" : "linear",
            wrap: "clamp"});
        buffers[bufferName].fboRef = fbo;
    }

    for (i = 0; i < Shadertoy.PASSES.length; i++) {
        var passKey = Shadertoy.PASSES[i];
        var passDefinition = definition[passKey];
        if (!Utils.isObject(passDefinition) || !Utils.isString(passDefinition.file)) {
            continue;
        }
        // Named by its files too: a definition edited to name another pass or common file gets a
        // program of those, where one cached under the pass alone kept drawing the old file.
        var programName = this.name + ":" + passKey + ":" + passDefinition.file +
            (definition.common !== undefined ? "+" + definition.common : "");
        var program = Shadertoy.loadProgram(programName, passDefinition.file, definition.common);
        if (!program.ptr || !shaderProgramIsLinked(program.ptr)) {
            fail("Shadertoy pass " + passKey + " ('" + passDefinition.file + "') did not compile or link; the log and the " +
                "overlay name the line");
        }
        this.passes.push({
            key: passKey,
            program: program,
            target: passKey === "image" ? undefined : passDefinition.fboRef,
            channels: this.loadChannels(passKey, passDefinition.channels, buffers, fail)
        });
    }
    return true;
};

// One warning for each key close to one the effect reads (a slip like "chanels").
Shadertoy.warnAboutKeys = function (object, known, what) {
    for (var key in object) {
        if (known.indexOf(key) !== -1 || key === "fboRef") {
            continue;
        }
        var meant = nearestName(key, known);
        loggerWarning(what + ": unknown key '" + key + "'" + (meant !== undefined ? ". Did you mean '" + meant + "'?" : "") +
            " (known: " + known.join(", ") + ")");
    }
};

// The common file each pass file was loaded with: a shader file has one text, so a pass file
// shared by effects with different common files would follow whichever loaded last.
Shadertoy.commonOfFile = {};

Shadertoy.loadProgram = function (programName, file, common) {
    var commonFile = common !== undefined ? common : "";
    var earlier = Shadertoy.commonOfFile[file];
    if (earlier !== undefined && earlier !== commonFile) {
        loggerWarning("Shadertoy pass file '" + file + "' is used with the common file '" + earlier + "' and with '" + commonFile +
            "'; a pass file has one common file, so copy the pass to a file of its own for each");
    }
    Shadertoy.commonOfFile[file] = commonFile;
    var program = getShaderProgramFromMemory(programName);
    if (program.ptr) {
        return program;
    }
    program = shaderProgramLoad(programName);
    if (shaderLoad(programName, Shadertoy.VERTEX_SHADER).ok === 1) {
        shaderProgramAddShaderByName(programName, Shadertoy.VERTEX_SHADER);
    }
    // Added even when it does not compile yet: the program links once a saved fix compiles.
    if (shaderLoad(programName, file, commonFile).ok === 1) {
        shaderProgramAddShaderByName(programName, file);
    }
    shaderProgramAttachAndLink(program.ptr);
    return program;
};

// The four channels of a pass as the native takes them.
Shadertoy.prototype.loadChannels = function (passKey, channels, buffers, fail) {
    var loaded = [undefined, undefined, undefined, undefined];
    if (!Utils.isArray(channels)) {
        return loaded;
    }
    if (channels.length > 4) {
        fail("Shadertoy pass " + passKey + " names " + channels.length + " channels; there are four (iChannel0 to iChannel3)");
    }
    for (var i = 0; i < channels.length && i < 4; i++) {
        var channel = channels[i];
        if (channel === null || channel === undefined) {
            continue;
        }
        if (Utils.isString(channel)) {
            channel = {name: channel};
        }
        var where = "Shadertoy pass " + passKey + ", iChannel" + i;
        if (!Utils.isObject(channel) || !Utils.isString(channel.name)) {
            fail(where + ": a channel is a name or {name, filter, wrap}, not " + Utils.toJsonString(channel));
            continue;
        }
        Shadertoy.warnAboutKeys(channel, Shadertoy.CHANNEL_KEYS, where);
        var filter = channel.filter !== undefined ? channel.filter : "linear";
        if (Shadertoy.FILTERS.indexOf(filter) === -1) {
            fail(where + ": filter '" + filter + "' is not one of " + Shadertoy.FILTERS.join(", ") + "; reads linear");
            filter = "linear";
        }
        var wrap = channel.wrap !== undefined ? channel.wrap : "clamp";
        if (Shadertoy.WRAPS.indexOf(wrap) === -1) {
            fail(where + ": wrap '" + wrap + "' is not one of " + Shadertoy.WRAPS.join(", ") + "; reads clamp");
            wrap = "clamp";
        }
        var name = channel.name;
        var entry = {filter: filter, wrap: wrap};
        if (Shadertoy.BUFFERS.indexOf(name) !== -1) {
            if (buffers[name] === undefined || !buffers[name].fboRef || !buffers[name].fboRef.ptr) {
                fail(where + ": '" + name + "' is not a pass of this effect; define shadertoy." + name + " or name another channel");
                continue;
            }
            entry.fbo = buffers[name].fboRef.ptr;
        } else if (name === "keyboard") {
            entry.keyboard = true;
        } else {
            var image = new Image();
            var file = name === "music" ? "music0" : name;
            if (!image.load(file)) {
                fail(where + ": '" + name + "' is not bufferA to bufferD, keyboard, music, nor a picture or video that loads" +
                    (image.problem ? ": " + image.problem : ""));
                continue;
            }
            entry.image = image.ptr;
            if (/\.ogv$/i.test(name)) {
                var video = new Video();
                if (video.load(name)) {
                    video.setLoop(true);
                    this.videos.push(video);
                }
            }
        }
        loaded[i] = entry;
    }
    return loaded;
};

// Draws the effect at `time` seconds of scene time.
Shadertoy.prototype.draw = function (time, animation) {
    // A shadow capture draws only geometry; the effect's frame comes with the real drawing.
    if (shadertoyCapturing()) {
        return;
    }
    var effectTime = time - animation.start;
    var step = this.clock.step(effectTime);
    var i;
    if (step === "restart") {
        for (i = 0; i < this.passes.length; i++) {
            if (this.passes[i].target !== undefined) {
                this.passes[i].target.restartFeedback();
            }
        }
        if (this.resimulate) {
            this.replayTo(effectTime);
        }
    }
    for (i = 0; i < this.videos.length; i++) {
        this.videos[i].setStartTime(animation.start + new Timer().getTimeInSeconds() - time);
        if (!this.videos[i].playing) {
            this.videos[i].play();
            this.videos[i].playing = true;
        }
        this.videos[i].draw();
    }
    var clock = {time: effectTime, timeDelta: this.clock.delta, frame: this.clock.frame, frameRate: 1 / this.clock.delta};
    for (i = 0; i < this.passes.length; i++) {
        var pass = this.passes[i];
        // A paused redraw shows the same frame: the buffers stay as they are.
        if (pass.target !== undefined && step === "same") {
            continue;
        }
        shadertoyPassDraw(pass.program.ptr, pass.target !== undefined ? pass.target.ptr : null, pass.channels, clock);
    }
};

// The buffer passes of every frame from the start to just before `effectTime`, at a fixed rate,
// so the frame at `effectTime` follows as it would after playing from the start.
Shadertoy.prototype.replayTo = function (effectTime) {
    var step = 1 / this.resimulateFps;
    var frames = Math.floor(effectTime * this.resimulateFps + 1e-6);
    for (var frame = 0; frame < frames; frame++) {
        var clock = {time: frame * step, timeDelta: step, frame: frame, frameRate: this.resimulateFps};
        for (var i = 0; i < this.passes.length; i++) {
            var pass = this.passes[i];
            if (pass.target !== undefined) {
                shadertoyPassDraw(pass.program.ptr, pass.target.ptr, pass.channels, clock);
            }
        }
    }
    this.clock.frame = frames;
    this.clock.delta = frames > 0 ? effectTime - (frames - 1) * step : FeedbackClock.FIRST_DELTA;
    loggerInfo("Shadertoy effect '" + this.name + "': replayed " + frames + " frames of its buffers up to " + effectTime.toFixed(3) + " s");
};
