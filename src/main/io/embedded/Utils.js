/*
 * Utils.js - small helpers shared by the framework and available to demo scripts.
 *
 * Code strings: wherever an animation definition accepts code, a string whose first
 * character is "{" is the body of a function with the one parameter `animation`:
 *     color: [{a: "{return Sync.getSyncValue('fade') * 255;}"}]
 * `Utils.evaluateVariable` runs such strings and passes every other value through.
 *
 * Time rules: `Utils.setTimeVariables` fills `start`, `duration` and `end` of an animation,
 * `Utils.preprocessTimeAnimation` those of the primitives of one animated list.
 */

if (typeof String.prototype.endsWith !== "function") {
    String.prototype.endsWith = function (suffix) {
        var text = String(this);
        suffix = String(suffix);
        return text.length >= suffix.length && text.substring(text.length - suffix.length) === suffix;
    };
}

var Utils = function () {
};

Utils.clamp = function (value) {
    return Utils.clampRange(value, 0.0, 1.0);
};

Utils.clampRange = function (value, min, max) {
    return Math.min(Math.max(value, min), max);
};

Utils.mix = function (a, b, p) {
    return a + (b - a) * p;
};

// Progress of the timer time (not the scene time) through [start, start + duration].
Utils.calculateProgress = function (start, duration, noClamp) {
    var progress = (getSceneTimeFromStart() - start) / duration;
    if (noClamp === true) {
        return progress;
    }
    return Utils.clamp(progress);
};

// Logs the script call stack at DEBUG, starting at the function that called this one.
Utils.debugPrintStackTrace = function () {
    var lines = ["stack trace:"];
    // -1 is Duktape.act itself, -2 this function, -3 its caller.
    for (var level = -3; ; level--) {
        var record = Duktape.act(level);
        if (!record) {
            break;
        }
        var name = record["function"] ? record["function"].name : "";
        if (!name) {
            continue;
        }
        lines.push("\tstack: " + level + ", function: " + name + ", line: " + record.lineNumber +
            ", info: " + Duktape.enc("jx", record));
    }
    if (lines.length > 1) {
        debugPrint(lines.join("\n"));
    }
};

Utils.isArray = function (value) {
    return value !== undefined && value !== null && value.constructor === Array;
};

Utils.isObject = function (value) {
    return value !== null && typeof value === "object";
};

Utils.isEmptyObject = function (value) {
    return Utils.isObject(value) && Object.getOwnPropertyNames(value).length === 0;
};

Utils.isFunction = function (value) {
    return typeof value === "function";
};

Utils.isString = function (value) {
    return typeof value === "string" || value instanceof String;
};

Utils.isNumeric = function (value) {
    return !isNaN(parseFloat(value)) && isFinite(value);
};

Utils.isVideo = function (file) {
    var name = String(file);
    return name.endsWith(".ogv") || name.endsWith(".ogg");
};

// Code strings compiled so far, by their text. A definition evaluated every frame compiles its
// code once; a definition whose string changes finds the new text missing and compiles that.
// Demos that build new strings every frame would make the cache grow without end, so it starts
// over once it holds CODE_CACHE_LIMIT of them.
Utils.CODE_CACHE_LIMIT = 10000;
Utils.codeCache = Object.create(null);
Utils.codeCacheSize = 0;

// The function of a code string (the body of function(animation)); throws what compiling throws.
Utils.compileCode = function (text) {
    var code = Utils.codeCache[text];
    if (code === undefined) {
        code = new Function("animation", text);
        if (Utils.codeCacheSize >= Utils.CODE_CACHE_LIMIT) {
            Utils.codeCache = Object.create(null);
            Utils.codeCacheSize = 0;
        }
        Utils.codeCache[text] = code;
        Utils.codeCacheSize++;
    }
    return code;
};

// Runs a code string (first character "{") as the body of function(animation) and returns its
// result; any other value is returned as it is.
Utils.evaluateVariable = function (animation, value) {
    if (typeof value === "string" || value instanceof String) {
        if (value.charAt(0) === "{") {
            // Messages from what the code calls can then name the definition it belongs to.
            var previous = Utils.evaluating;
            Utils.evaluating = animation;
            var result = Utils.compileCode(String(value))(animation);
            Utils.evaluating = previous;
            return result;
        }
    }
    return value;
};

// Deep copy through JSON text. Native handles are pointer values, which JSON drops, so the
// top-level `ptr` and `ref.ptr` are copied over from the source afterwards.
Utils.deepCopyJson = function (source) {
    if (source === undefined) {
        return undefined;
    }
    var copy = JSON.parse(JSON.stringify(source));
    if (Utils.isObject(copy) && Utils.isObject(source)) {
        if (source.ptr !== undefined) {
            copy.ptr = source.ptr;
        }
        if (Utils.isObject(source.ref) && source.ref.ptr !== undefined && Utils.isObject(copy.ref)) {
            copy.ref.ptr = source.ref.ptr;
        }
    }
    return copy;
};

// JSON text with two-space indentation for log messages. A definition an author built with a
// cycle cannot be serialised; the message must still be logged, so say that instead.
Utils.toJsonString = function (value) {
    try {
        return JSON.stringify(value, null, 2);
    } catch (e) {
        return "(not serialisable: " + e + ")";
    }
};

Utils.getRandomArrayIndex = function (array) {
    if (!array || !array.length) {
        return undefined;
    }
    return Math.floor(random() * array.length);
};

// Fills start, duration and end of `object`: start defaults to `start`; a missing duration is
// end - start when end is given, else `duration`; a missing end is start + duration. Values the
// object gives are kept as they are. A time given as text goes through the global
// convertTimeToSeconds; the framework's own only warns and gives undefined, so the text then
// counts as not given. (`end` is accepted for compatibility and not used.)
Utils.setTimeVariables = function (object, start, end, duration) {
    function read(value) {
        return Utils.isString(value) ? convertTimeToSeconds(String(value)) : value;
    }
    function missing(value) {
        return value === undefined || value === null;
    }

    object.start = read(object.start);
    object.duration = read(object.duration);
    object.end = read(object.end);

    if (missing(object.start)) {
        object.start = start;
    }
    if (missing(object.duration)) {
        if (!missing(object.end)) {
            object.duration = object.end - object.start;
        } else {
            object.duration = duration;
            object.end = object.start + object.duration;
        }
    }
    if (missing(object.end)) {
        object.end = object.start + object.duration;
    }
};

// Times of the primitives of one list: the first starts by default at `start` and lasts
// `duration`; each later one starts where the previous ended and lasts as long. Explicit
// primitive times are scene times, not offsets.
Utils.preprocessTimeAnimation = function (start, duration, end, list) {
    if (!Utils.isArray(list)) {
        return;
    }
    var nextStart = start;
    var nextDuration = duration;
    for (var i = 0; i < list.length; i++) {
        var primitive = list[i];
        if (!Utils.isObject(primitive)) {
            continue;
        }
        Utils.setTimeVariables(primitive, nextStart, undefined, nextDuration);
        nextStart = primitive.end;
        nextDuration = primitive.duration;
    }
};
