/*
 * Sync.js - sync patterns and GNU Rocket tracks that drive an animation's progress.
 *
 *     Sync.addSync([
 *         {name: "beat", start: 0, duration: 0.5,        // a pattern repeating every 0.5 s
 *          pattern: [{start: 0, duration: 0.1}]},
 *         {name: "fade", type: "rocket"}                 // a GNU Rocket track named "fade"
 *     ]);
 *     loader.addAnimation({image: "a.png", sync: {name: "beat"},
 *                          scale: [{uniform2d: 1}, {duration: 1, uniform2d: 2}]});
 *
 * An animation with `sync` is not evaluated at the scene time: its progress 0...1 (written to
 * `sync.progress` every frame) picks the point between its start and end. For a pattern, the
 * progress runs through each pattern point while the point is active and is 0 between points;
 * the pattern repeats with the period of the sync definition's end. For a rocket track the
 * progress is the track's value, which should stay within 0...1. `sync.color`, `sync.angle`,
 * `sync.scale`, `sync.position`, ... (default `sync.all`, true) choose which lists follow it.
 *
 * syncStartFunction, syncRunFunction and syncEndFunction (code strings, on a definition or on a
 * pattern point) run when a point starts, every frame it is active, and when it ends.
 */

var Sync = function () {
};

Sync.syncDefinitions = {};
// Names asked for that no definition has, each warned about once.
Sync.notFoundNames = {};

Sync.addSync = function (definitions) {
    if (!Utils.isArray(definitions)) {
        definitions = [definitions];
    }

    // Unlike animations, each definition starts by default where the previous one started.
    var start = 0;
    var duration = 0;
    for (var i = 0; i < definitions.length; i++) {
        var definition = definitions[i];
        Utils.setTimeVariables(definition, start, undefined, duration);
        start = definition.start;
        duration = definition.end - definition.start;

        if (definition.type === "rocket") {
            definition.ref = syncEditorGetTrack(definition.name);
            loggerTrace("Rocket sync track '" + definition.name + "'/'" + definition.ref.ptr + "' added");
        }

        if (!Utils.isArray(definition.pattern)) {
            if (definition.ref === undefined) {
                definition.pattern = [{start: definition.start, duration: definition.duration}];
            } else {
                definition.pattern = [{}];
            }
        }
        Utils.preprocessTimeAnimation(definition.start, definition.duration, definition.end, definition.pattern);

        for (var j = 0; j < definition.pattern.length; j++) {
            definition.pattern[j].started = false;
            definition.pattern[j].counter = 0;
        }
        Sync.syncDefinitions[definition.name] = definition;
    }
};

// The registered definition of that name, or undefined.
Sync.findDefinition = function (name) {
    if (name === undefined || !Object.prototype.hasOwnProperty.call(Sync.syncDefinitions, name)) {
        return undefined;
    }
    return Sync.syncDefinitions[name];
};

// The current value of a GNU Rocket sync track registered with addSync.
Sync.getSyncValue = function (name) {
    var definition = Sync.findDefinition(name);
    if (definition === undefined || definition.ref === undefined) {
        // Code strings ask every frame: once for each name is enough.
        if (!Object.prototype.hasOwnProperty.call(Sync.notFoundNames, name)) {
            Sync.notFoundNames[name] = true;
            var asking = Utils.evaluating;
            loggerWarning("Sync track not found '" + name + "'" +
                (asking && asking.sourcePlace ? " (asked for by the definition at " + asking.sourcePlace + ")" : ""));
        }
        return 0;
    }
    return syncEditorGetTrackCurrentValue(definition.ref.ptr);
};

// Updates animation.sync.progress for the scene time `time`.
Sync.calculateAnimationSync = function (time, animation) {
    var sync = animation.sync;
    if (!Utils.isObject(sync)) {
        return;
    }
    var definition = Sync.findDefinition(sync.name);
    if (definition === undefined) {
        if (!sync.notFoundWarned) {
            sync.notFoundWarned = true;
            loggerWarning("Sync '" + sync.name + "' of the definition" + (animation.sourcePlace ? " at " + animation.sourcePlace : "") +
                " is not defined: add it with Sync.addSync, or check the name");
        }
        return;
    }

    // A definition without times has no period: its pattern then plays once instead of the
    // remainder by zero turning every comparison into NaN.
    var period = definition.end;
    var cycleTime = period > 0 ? time % period : time;
    sync.progress = 0;

    if (definition.ref !== undefined) {
        sync.progress = syncEditorGetTrackCurrentValue(definition.ref.ptr);
        if (!isFinite(sync.progress)) {
            sync.progress = 0;
        }
        if (!definition.started) {
            definition.started = true;
            Utils.evaluateVariable(animation, definition.syncStartFunction);
        }
        Utils.evaluateVariable(animation, definition.syncRunFunction);
        return;
    }

    var pattern = definition.pattern;
    for (var i = 0; i < pattern.length; i++) {
        var point = pattern[i];
        if (point.start <= cycleTime && cycleTime < point.end) {
            // A point that is active must have a length; an explicit zero-length one is complete.
            sync.progress = point.duration > 0 ? Math.min((cycleTime - point.start) / point.duration, 1) : 1;
            if (!point.started) {
                point.started = true;
                point.startTime = time;
                Utils.evaluateVariable(animation, point.syncStartFunction !== undefined ?
                    point.syncStartFunction : definition.syncStartFunction);
            }
            Utils.evaluateVariable(animation, point.syncRunFunction !== undefined ?
                point.syncRunFunction : definition.syncRunFunction);
        }
        if (point.started && (time >= point.startTime + point.duration || point.startTime > time)) {
            point.started = false;
            sync.progress = 0;
            Utils.evaluateVariable(animation, point.syncEndFunction !== undefined ?
                point.syncEndFunction : definition.syncEndFunction);
        }
    }
    if (!isFinite(sync.progress)) {
        sync.progress = 0;
    }
};
