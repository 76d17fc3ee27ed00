/*
 * Shader.js - the shader program of an animation.
 *
 *     shader: {
 *         name: ["wave.vs", "wave.fs"],   // one file or several; the stage comes from the extension
 *         programName: "wave",            // defaults to the last file name
 *         variable: [
 *             {name: "amount", value: [0.5]},                           // float
 *             {name: "steps", type: "int", value: [4]},
 *             {name: "tint", value: "{return [1.0, 0.5, 0.2];}"},      // code string returning the values
 *             {name: "beat", value: ["{return Sync.getSyncValue('beat');}"]}
 *         ]
 *     }
 *
 * Animations naming the same program share it. The engine fills the common uniforms (time,
 * matrices, colour, textures, ...) by itself; `variable` sets the demo's own ones, 1 to 4
 * values each, before every draw.
 */

var Shader = function () {
};

// Returns the shader program object of the animation's `shader` (with `name` an array of files
// and `programName` set): the linked program of that name, or one built from the files now.
Shader.load = function (shader) {
    var program = getShaderProgramFromMemory(shader.programName);
    if (program.ptr) {
        return program;
    }

    program = shaderProgramLoad(shader.programName);
    for (var i = 0; i < shader.name.length; i++) {
        var file = shader.name[i];
        var loaded = shaderLoad(file, file);
        if (loaded.ok === 1) {
            shaderProgramAddShaderByName(shader.programName, file);
        }
    }
    shaderProgramAttachAndLink(program.ptr);
    return program;
};

Shader.enableShader = function (animation) {
    var shader = animation.shader;
    shaderProgramUse(shader.ref.ptr);

    var variables = shader.variable;
    if (!Utils.isArray(variables)) {
        return;
    }
    for (var i = 0; i < variables.length; i++) {
        var variable = variables[i];
        // The location is looked up in the program just bound.
        var location = getUniformLocation(variable.name);
        if (location === Shader.NOT_FOUND) {
            // A program whose shaders never compiled has said so already.
            if (shaderProgramIsLinked(shader.ref.ptr)) {
                Shader.warnVariableNotFound(animation, variable);
            }
            continue;
        }
        variable.notFound = false;
        var setter = variable.type === "int" ? glUniformi : glUniformf;

        var values;
        if (Utils.isString(variable.value)) {
            values = Utils.evaluateVariable(animation, variable.value);
        } else if (Utils.isArray(variable.value)) {
            values = [];
            for (var j = 0; j < variable.value.length; j++) {
                values.push(Utils.evaluateVariable(animation, variable.value[j]));
            }
        }
        if (Utils.isArray(values) && values.length >= 1 && values.length <= 4) {
            setter.apply(null, [location].concat(values));
        }
    }
};

// getUniformLocation's -1, as the unsigned number it arrives as.
Shader.NOT_FOUND = 4294967295;

// Once for each variable, until the program has it again: a name the shader does not declare,
// or declares but never uses (the compiler then drops it), sets nothing.
Shader.warnVariableNotFound = function (animation, variable) {
    if (variable.notFound) {
        return;
    }
    variable.notFound = true;
    loggerWarning("Shader variable '" + variable.name + "' of the definition" +
        (animation.sourcePlace ? " at " + animation.sourcePlace : "") + " is not in program '" +
        animation.shader.programName + "': the shader does not declare it as a uniform, or never uses it; check the name");
};

Shader.disableShader = function (animation) {
    disableShaderProgram(animation.shader.ref.ptr);
};

Shader.compileAndLinkShaders = function () {
};

Shader.increaseLoaderResourceCountWithShaders = function () {
};
