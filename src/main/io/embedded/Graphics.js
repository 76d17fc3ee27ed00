/*
 * Graphics.js - the graphics singletons and the bookkeeping of the native bind stacks.
 *
 * `Graphics`, `GL`, `Timer` and `TransformationMatrix` are singletons: every `new` (and every
 * call without `new`) returns the first instance ever created. The global `gl` is the `GL`
 * instance.
 *
 * `BindStack` records what scripts push onto the engine's process-wide stacks (matrix stack,
 * graphics state stack, frame buffer, FBO texture and shader program bind stacks). The player
 * uses it to undo exactly what a failing animation left pushed, so one broken definition can
 * neither make a stack grow every frame nor send later drawing into the wrong frame buffer.
 */

var GL_DEPTH_BUFFER_BIT = -1;

var GL = function () {
    if (!(this instanceof GL)) {
        return new GL();
    }
    if (GL.prototype._singletonInstance) {
        return GL.prototype._singletonInstance;
    }
    GL.prototype._singletonInstance = this;
};

GL.prototype.DEPTH_BUFFER_BIT = GL_DEPTH_BUFFER_BIT;
GL.prototype.SRC_ALPHA = GL_SRC_ALPHA;
GL.prototype.ONE = GL_ONE;
GL.prototype.ONE_MINUS_SRC_ALPHA = GL_ONE_MINUS_SRC_ALPHA;

GL.prototype.clear = function (mask) {
    loggerWarning("clear not implemented");
};

var gl = new GL();

var Timer = function () {
    if (!(this instanceof Timer)) {
        return new Timer();
    }
    if (Timer.prototype._singletonInstance) {
        return Timer.prototype._singletonInstance;
    }
    Timer.prototype._singletonInstance = this;
};

// Demo timer time in seconds (not the scene time of a timeline element).
Timer.prototype.getTimeInSeconds = function () {
    return getSceneTimeFromStart();
};

var TransformationMatrix = function () {
    if (!(this instanceof TransformationMatrix)) {
        return new TransformationMatrix();
    }
    if (TransformationMatrix.prototype._singletonInstance) {
        return TransformationMatrix.prototype._singletonInstance;
    }
    TransformationMatrix.prototype._singletonInstance = this;
};

TransformationMatrix.prototype.push = function () {
    glPushMatrix();
};

TransformationMatrix.prototype.pop = function () {
    glPopMatrix();
};

var Graphics = function () {
    if (!(this instanceof Graphics)) {
        return new Graphics();
    }
    if (Graphics.prototype._singletonInstance) {
        return Graphics.prototype._singletonInstance;
    }
    Graphics.prototype._singletonInstance = this;
};

Graphics.prototype.pushState = function () {
    glPushAttrib(GL_CURRENT_BIT);
};

Graphics.prototype.popState = function () {
    glPopAttrib();
};

Graphics.prototype.setColor = function (r, g, b, a) {
    glColor4f(r, g, b, a);
};

Graphics.prototype.clearDepthBuffer = function () {
    gl.clear(gl.DEPTH_BUFFER_BIT);
};

Graphics.prototype.viewReset = function () {
    loggerDebug("viewReset not implemented");
};

// 1 when OpenGL errors were pending (they are logged and cleared by the engine), else 0.
Graphics.prototype.handleErrors = function () {
    return graphicsHandleErrors();
};

/*
 * BindStack. The push and pop natives are replaced by thin wrappers that record each push
 * that really happens (a null handle or another attribute mask pushes nothing natively) and
 * forget the latest entry of that kind on a pop. Stacks of different kinds are independent;
 * a pop always removes the top of its own native stack, whatever handle it is given.
 *
 *     var mark = BindStack.mark();
 *     ... drawing that may throw ...
 *     BindStack.unwind(mark, true);   // pop everything pushed since mark
 *
 * Entries flagged `keep` are pushes a definition means to leave in place (the bind of an FBO
 * "begin" action): `unwind(mark, true)` binds them again after popping.
 */
var BindStack = {
    entries: [],
    nextId: 0,
    natives: {}
};

// Entries carry increasing ids, so a mark still finds the newer entries after a pop in between
// removed older ones.
BindStack.mark = function () {
    return BindStack.nextId;
};

BindStack.indexOfMark = function (mark) {
    var i = BindStack.entries.length;
    while (i > 0 && BindStack.entries[i - 1].id >= mark) {
        i--;
    }
    return i;
};

// Flags the entries pushed since `mark` as meant to stay.
BindStack.keepSince = function (mark) {
    for (var i = BindStack.indexOfMark(mark); i < BindStack.entries.length; i++) {
        BindStack.entries[i].keep = true;
    }
};

BindStack.record = function (kind, handle, name) {
    BindStack.entries.push({id: BindStack.nextId++, kind: kind, handle: handle, name: name, keep: false});
};

BindStack.forget = function (kind) {
    for (var i = BindStack.entries.length - 1; i >= 0; i--) {
        if (BindStack.entries[i].kind === kind) {
            BindStack.entries.splice(i, 1);
            return;
        }
    }
};

BindStack.popNative = function (entry) {
    var natives = BindStack.natives;
    if (entry.kind === "matrix" && natives.glPopMatrix) {
        natives.glPopMatrix();
    } else if (entry.kind === "state" && natives.glPopAttrib) {
        natives.glPopAttrib();
    } else if (entry.kind === "fbo" && natives.fboUnbind) {
        natives.fboUnbind(entry.handle);
    } else if (entry.kind === "textures" && natives.fboUnbindTextures) {
        natives.fboUnbindTextures(entry.handle);
    } else if (entry.kind === "program" && natives.disableShaderProgram) {
        // A program bound by name has no handle here; any program handle pops the top.
        natives.disableShaderProgram(entry.handle !== undefined ? entry.handle : shaderProgramLoad(entry.name).ptr);
    }
};

// Pops, newest first, every entry pushed since `mark`. With `redoKept`, the entries flagged
// `keep` are pushed again afterwards in their original order. Returns the entries that were
// removed for good, so callers can report them.
BindStack.unwind = function (mark, redoKept) {
    var index = BindStack.indexOfMark(mark);
    var undone = BindStack.entries.splice(index, BindStack.entries.length - index);
    var removed = [];
    var i;
    for (i = undone.length - 1; i >= 0; i--) {
        BindStack.popNative(undone[i]);
    }
    for (i = 0; i < undone.length; i++) {
        var entry = undone[i];
        if (redoKept === true && entry.keep) {
            BindStack.pushAgain(entry);
        } else {
            removed.push(entry);
        }
    }
    return removed;
};

BindStack.pushAgain = function (entry) {
    if (entry.kind === "fbo") {
        fboBind(entry.handle);
    } else if (entry.kind === "textures") {
        fboBindTextures(entry.handle);
    } else if (entry.kind === "program") {
        if (entry.handle !== undefined) {
            shaderProgramUse(entry.handle);
        } else {
            activateShaderProgram(entry.name);
        }
    } else if (entry.kind === "matrix") {
        glPushMatrix();
    } else if (entry.kind === "state") {
        glPushAttrib(GL_CURRENT_BIT);
    }
    BindStack.entries[BindStack.entries.length - 1].keep = true;
};

// "matrix x2, fbo" style summary of entries, for log messages.
BindStack.describe = function (entries) {
    var counts = {};
    var order = [];
    for (var i = 0; i < entries.length; i++) {
        var kind = entries[i].kind;
        if (!counts[kind]) {
            counts[kind] = 0;
            order.push(kind);
        }
        counts[kind]++;
    }
    var parts = [];
    for (var j = 0; j < order.length; j++) {
        parts.push(counts[order[j]] > 1 ? order[j] + " x" + counts[order[j]] : order[j]);
    }
    return parts.join(", ");
};

(function (global) {
    // A reloaded copy of this file must wrap the natives, not the previous wrappers.
    function original(name) {
        var current = global[name];
        if (typeof current === "function" && current.bindStackNative) {
            return current.bindStackNative;
        }
        return current;
    }

    // `records(args)` says whether the native pushes for these arguments; the wrapper passes
    // the arguments on unchanged (several natives count them).
    function wrapPush(name, kind, records, handleOf, nameOf) {
        var nativeFunction = original(name);
        if (typeof nativeFunction !== "function") {
            return;
        }
        BindStack.natives[name] = nativeFunction;
        var wrapper = function () {
            var result = nativeFunction.apply(this, arguments);
            if (records(arguments)) {
                BindStack.record(kind, handleOf ? handleOf(arguments) : undefined, nameOf ? nameOf(arguments) : undefined);
            }
            return result;
        };
        wrapper.bindStackNative = nativeFunction;
        global[name] = wrapper;
    }

    function wrapPop(name, kind, pops) {
        var nativeFunction = original(name);
        if (typeof nativeFunction !== "function") {
            return;
        }
        BindStack.natives[name] = nativeFunction;
        var wrapper = function () {
            if (pops(arguments)) {
                BindStack.forget(kind);
            }
            return nativeFunction.apply(this, arguments);
        };
        wrapper.bindStackNative = nativeFunction;
        global[name] = wrapper;
    }

    function always() {
        return true;
    }
    // Handle natives ignore a missing or null handle.
    function hasHandle(args) {
        return args.length > 0 && !!args[0];
    }
    function firstArgument(args) {
        return args[0];
    }
    function isCurrentBit(args) {
        return args[0] === GL_CURRENT_BIT;
    }
    function isName(args) {
        return Utils.isString(args[0]);
    }

    wrapPush("glPushMatrix", "matrix", always);
    wrapPop("glPopMatrix", "matrix", always);
    wrapPush("glPushAttrib", "state", isCurrentBit);
    wrapPop("glPopAttrib", "state", always);
    wrapPush("fboBind", "fbo", hasHandle, firstArgument);
    wrapPop("fboUnbind", "fbo", hasHandle);
    wrapPush("fboBindTextures", "textures", hasHandle, firstArgument);
    wrapPop("fboUnbindTextures", "textures", hasHandle);
    wrapPush("shaderProgramUse", "program", hasHandle, firstArgument);
    wrapPush("activateShaderProgram", "program", isName, undefined, function (args) {
        return String(args[0]);
    });
    wrapPop("disableShaderProgram", "program", hasHandle);
})(this);
