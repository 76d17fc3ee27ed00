// Shaders, shader programs and uniforms from scripts. Programs and shaders belong to their
// caches; scripts hold borrowed handles to them.

#include "Logger.h"
#include "io/File.h"
#include "graphics/Shader.h"
#include "graphics/ShaderProgram.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "io/MemoryManager.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/NativeObjects.h"
#include "script/ScriptEngineDuktape.h"

#include <epoxy/gl.h>

namespace {

// Looks a program up by name in the cache, which keeps ownership, so callers must not delete the
// result. A name that getString refuses gives null, and callers have to allow for that.
ShaderProgram* programNamed(duk_context* ctx, duk_idx_t index, const char* caller) {
    const char* name = native::getString(ctx, index, caller);
    return name != nullptr ? MemoryManager<ShaderProgram>::getInstance().getResource(name, false) : nullptr;
}

// The counterpart of programNamed for functions that take a handle from an earlier call. The
// result may be null, so each caller tests it before use.
ShaderProgram* programHandle(duk_context* ctx, duk_idx_t index, const char* caller) {
    return ScriptEngineDuktape::getHandleObject<ShaderProgram>(ctx, index, caller);
}

// Null is passed straight on, so a bad name gives the script an empty object instead of a thrown
// error. No graphics context is asked for, because nothing is compiled or linked here.
duk_ret_t duk_shaderProgramLoad(duk_context* ctx) {
    duk_push_shader_program_object(ctx, programNamed(ctx, 0, "shaderProgramLoad"));
    return 1;
}

duk_ret_t duk_getShaderProgramFromMemory(duk_context* ctx) {
    ShaderProgram* program = programNamed(ctx, 0, "getShaderProgramFromMemory");
    // A program that exists but is not linked is handed on as null, so a script can take a filled
    // object as ready to draw with and an empty one as a cue to build the program.
    duk_push_shader_program_object(ctx, program != nullptr && program->isLinked() ? program : nullptr);
    return 1;
}

duk_ret_t duk_shaderLoad(duk_context* ctx) {
    // The file name is argument 1; argument 0 is never read.
    const char* file = native::getFileName(ctx, 1, "shaderLoad");
    Shader* shader = nullptr;
    // Both error messages sit inside this block. A refused file name or an absent graphics context
    // therefore gives an empty object without a "not found" error that would point at the wrong
    // cause.
    if (file != nullptr && native::hasGraphicsContext("shaderLoad")) {
        shader = MemoryManager<Shader>::getInstance().getResource(file, false);
        // A Shadertoy pass names its effect's common file: a change of it compiles the pass again.
        const char* common = duk_is_string(ctx, 2) ? native::getFileName(ctx, 2, "shaderLoad") : "";
        // A null common name, which means getFileName refused the argument, counts as no change,
        // so the shader keeps the common file it had.
        bool commonChanged = shader != nullptr && common != nullptr && shader->getCommonFile() != common;
        if (commonChanged) {
            // This has to come before load(), which must compile with the new common file and not
            // the previous one.
            shader->setCommonFile(common);
        }
        // A shader that is loaded and whose common file is the same is reused, so asking for it
        // again costs no compile. One that is not loaded is tried again on each call.
        if (shader != nullptr && (!shader->isLoaded() || commonChanged)) {
            shader->load();
        }
        // Without this a typo in a name would leave the layer drawn plain, with no word said.
        if (shader == nullptr && !File(file).exists()) {
            LOG_ERROR("Shader not found: '%s'. Looked for it at %s; check the name in the script.", file,
                      File::describePlacesLookedIn(file).c_str());
        } else if (shader == nullptr) {
            // Reached only when the file exists but the cache gave no shader for it, which is why
            // the message can blame the file's ending.
            LOG_ERROR("Not a shader file: '%s'. Shader files end in .vs, .fs or .gs (vertex, fragment, geometry).", file);
        }
    }
    // The outcome of load() is not looked at here: a shader the cache returned is pushed whether
    // or not it compiled. Scripts learn whether the program works from shaderProgramIsLinked after
    // linking.
    duk_push_shader_object(ctx, shader);
    return 1;
}

duk_ret_t duk_shaderProgramAddShaderByName(duk_context* ctx) {
    const char* file = native::getFileName(ctx, 1, "shaderProgramAddShaderByName");
    ShaderProgram* program = programNamed(ctx, 0, "shaderProgramAddShaderByName");
    if (program == nullptr || file == nullptr || !native::hasGraphicsContext("shaderProgramAddShaderByName")) {
        return 0;
    }
    // This function does not call load() itself; shaderLoad does, so scripts call that first for
    // the same file.
    Shader* shader = MemoryManager<Shader>::getInstance().getResource(file, false);
    // An unknown shader is passed over without a message here; shaderLoad is the call that reports
    // it.
    if (shader != nullptr) {
        program->addShader(shader);
    }
    return 0;
}

// Comes after shaderProgramLoad, a shaderLoad for each file and a shaderProgramAddShaderByName for
// each shader, and before shaderProgramUse. It returns nothing, so a script that needs the result
// asks shaderProgramIsLinked.
duk_ret_t duk_shaderProgramAttachAndLink(duk_context* ctx) {
    ShaderProgram* program = programHandle(ctx, 0, "shaderProgramAttachAndLink");
    if (program != nullptr && native::hasGraphicsContext("shaderProgramAttachAndLink")) {
        program->link();
    }
    return 0;
}

// getUniformLocation and the glUniform functions act on whichever program is bound, so scripts
// call this, or activateShaderProgram, before them.
duk_ret_t duk_shaderProgramUse(duk_context* ctx) {
    ShaderProgram* program = programHandle(ctx, 0, "shaderProgramUse");
    if (program != nullptr && native::hasGraphicsContext("shaderProgramUse")) {
        program->bind();
    }
    return 0;
}

// Does for a name what shaderProgramUse does for a handle: the script need not keep the handle,
// but each call goes through the cache lookup.
duk_ret_t duk_activateShaderProgram(duk_context* ctx) {
    ShaderProgram* program = programNamed(ctx, 0, "activateShaderProgram");
    if (program != nullptr && native::hasGraphicsContext("activateShaderProgram")) {
        program->bind();
    }
    return 0;
}

duk_ret_t duk_disableShaderProgram(duk_context* ctx) {
    ShaderProgram* program = programHandle(ctx, 0, "disableShaderProgram");
    if (program != nullptr && native::hasGraphicsContext("disableShaderProgram")) {
        program->unbind();
    }
    return 0;
}

// Only reads the program's state, so it asks for no graphics context. A handle that gives no
// program answers false, the same as a program that is not linked.
duk_ret_t duk_shaderProgramIsLinked(duk_context* ctx) {
    ShaderProgram* program = programHandle(ctx, 0, "shaderProgramIsLinked");
    duk_push_boolean(ctx, program != nullptr && program->isLinked());
    return 1;
}

duk_ret_t duk_getUniformLocation(duk_context* ctx) {
    const char* name = native::getString(ctx, 0, "getUniformLocation");
    // Starting at -1 makes a bad name or an absent context look like a uniform that was not found.
    // OpenGL ignores uniform calls at location -1, so a script may pass the result on unchecked.
    GLint location = -1;
    if (name != nullptr && native::hasGraphicsContext("getUniformLocation")) {
        location = ShaderProgramOpenGl::getUniformLocation(name);
    }
    // Not found (-1) arrives as 4294967295.
    duk_push_uint(ctx, static_cast<duk_uint_t>(static_cast<GLuint>(location)));
    return 1;
}

// Location and one to four values, by the argument count; false (after a warning) otherwise.
bool uniformArguments(duk_context* ctx, const char* caller, GLint& location, int& values) {
    // The stack height equals the number of arguments the script wrote only because both callers
    // are registered with DUK_VARARGS. A fixed count would pad or cut the arguments and hide the
    // number of components.
    int count = duk_get_top(ctx);
    if (count < 2 || count > 5) {
        LOG_WARNING("Argument count invalid! count:'%d'", count);
        return false;
    }
    // Undoes the unsigned form getUniformLocation hands out: 4294967295 becomes -1 again, which
    // OpenGL ignores.
    location = static_cast<GLint>(static_cast<GLuint>(duk_get_uint(ctx, 0)));
    // Argument 0 is the location, so the rest are components: glUniformf(loc, 0.5, 1) has a count
    // of 3 and 2 values. On a false return the callers must not use either output.
    values = count - 1;
    if (!native::hasGraphicsContext(caller)) {
        return false;
    }
    // The value may be one auto-binding also writes: it must write it again at the next bind.
    UniformCache::forgetAll();
    return true;
}

duk_ret_t duk_glUniformf(duk_context* ctx) {
    GLint location = -1;
    int values = 0;
    if (!uniformArguments(ctx, "glUniformf", location, values)) {
        return 0;
    }
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < values; i++) {
        // The i + 1 skips the location. With two values, v becomes {x, y, 0, 0} and glUniform2f is
        // called; the zeros are never sent.
        v[i] = native::getFloat(ctx, i + 1);
    }
    // The call has to match the uniform's declared size, as OpenGL rejects a two-component call on
    // a vec3. The argument count in the script therefore decides it.
    switch (values) {
    case 1:
        glUniform1f(location, v[0]);
        break;
    case 2:
        glUniform2f(location, v[0], v[1]);
        break;
    case 3:
        glUniform3f(location, v[0], v[1], v[2]);
        break;
    // Can only be four values here, because uniformArguments lets through nothing outside 1 to 4.
    default:
        glUniform4f(location, v[0], v[1], v[2], v[3]);
        break;
    }
    return 0;
}

// Separate from the float version because OpenGL does not convert between the two: ints and
// samplers need the integer calls, so a texture unit is set with this function.
duk_ret_t duk_glUniformi(duk_context* ctx) {
    GLint location = -1;
    int values = 0;
    if (!uniformArguments(ctx, "glUniformi", location, values)) {
        return 0;
    }
    GLint v[4] = {0, 0, 0, 0};
    for (int i = 0; i < values; i++) {
        // duk_get_int drops the fraction, so 2.9 arrives as 2, and a value that is not a number
        // arrives as 0.
        v[i] = duk_get_int(ctx, i + 1);
    }
    switch (values) {
    case 1:
        glUniform1i(location, v[0]);
        break;
    case 2:
        glUniform2i(location, v[0], v[1]);
        break;
    case 3:
        glUniform3i(location, v[0], v[1], v[2]);
        break;
    default:
        glUniform4i(location, v[0], v[1], v[2], v[3]);
        break;
    }
    return 0;
}

// The two uniform rows must keep DUK_VARARGS, since uniformArguments counts what was passed. The
// other rows have fixed counts, so an argument left out, such as shaderLoad's third, can still be
// read as undefined.
const NativeFunction SHADER_FUNCTIONS[] = {
    {"shaderProgramLoad", duk_shaderProgramLoad, 1,
     "name",
     "a program object {ptr, name, ok: 1}, or {} for a name that is not a string",
     "Gets (making it when new) the shader program of that name."},
    {"getShaderProgramFromMemory", duk_getShaderProgramFromMemory, 1,
     "name",
     "a program object {ptr, name, ok: 1}, or {} when no linked program has that name",
     "Finds an already linked shader program."},
    {"shaderLoad", duk_shaderLoad, 3,
     "programName, fileName, [commonFile]",
     "a shader object {ptr, name, filename, ok: 1}, or {} (with an error) when the file is missing or not a .vs, .fs or .gs file",
     "Loads a shader file; programName is not used. A Shadertoy shader gets commonFile's text in front of its own (errors name the line in the file it is in)."},
    {"shaderProgramAddShaderByName", duk_shaderProgramAddShaderByName, 2,
     "programName, fileName",
     "nothing",
     "Adds a loaded shader to the named program."},
    {"shaderProgramAttachAndLink", duk_shaderProgramAttachAndLink, 1,
     "ptr",
     "nothing",
     "Attaches the program's shaders and links it."},
    {"shaderProgramUse", duk_shaderProgramUse, 1,
     "ptr",
     "nothing",
     "Binds the program for drawing."},
    {"activateShaderProgram", duk_activateShaderProgram, 1,
     "name",
     "nothing",
     "Binds the program of that name."},
    {"disableShaderProgram", duk_disableShaderProgram, 1,
     "ptr",
     "nothing",
     "Unbinds the program."},
    {"shaderProgramIsLinked", duk_shaderProgramIsLinked, 1,
     "program",
     "true when the program has a working linked version",
     "Tells whether a program can draw (a program whose shaders never compiled cannot)."},
    {"getUniformLocation", duk_getUniformLocation, 1,
     "name",
     "the location in the bound program; not found (-1) arrives as 4294967295",
     "Looks up a uniform of the bound program."},
    {"glUniformf", duk_glUniformf, DUK_VARARGS,
     "location, x[, y[, z[, w]]]",
     "nothing",
     "Sets a float uniform of 1 to 4 components (by the argument count) in the bound program."},
    {"glUniformi", duk_glUniformi, DUK_VARARGS,
     "location, x[, y[, z[, w]]]",
     "nothing",
     "Sets an integer uniform of 1 to 4 components (by the argument count) in the bound program."},
};

}  // namespace

void bindShaderFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(SHADER_FUNCTIONS);
}

NativeFamilyTables getShaderTables() {
    return nativeFamilyTables("Shaders and uniforms", SHADER_FUNCTIONS);
}
