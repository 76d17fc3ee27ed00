#include "script/NativeObjects.h"

#include "graphics/Shader.h"
#include "graphics/ShaderProgram.h"
#include "script/ScriptEngineDuktape.h"

#include <string>

namespace {

void putString(duk_context* ctx, const char* key, const std::string& value) {
    duk_push_lstring(ctx, value.data(), value.size());
    duk_put_prop_string(ctx, -2, key);
}

template <class T>
void putHandle(duk_context* ctx, T* object) {
    ScriptEngineDuktape::pushHandle(ctx, object, HandleRegistry::Ownership::BORROWED);
    duk_put_prop_string(ctx, -2, "ptr");
}

}  // namespace

void duk_push_empty_object(duk_context* ctx) {
    duk_push_object(ctx);
}

void duk_push_shader_program_object(duk_context* ctx, ShaderProgram* program) {
    duk_push_object(ctx);
    if (program == nullptr) {
        return;
    }
    putHandle(ctx, program);
    putString(ctx, "name", program->getName());
    duk_push_int(ctx, 1);
    duk_put_prop_string(ctx, -2, "ok");
}

void duk_push_shader_object(duk_context* ctx, Shader* shader) {
    duk_push_object(ctx);
    if (shader == nullptr) {
        return;
    }
    putHandle(ctx, shader);
    putString(ctx, "name", shader->getFilePath());
    putString(ctx, "filename", shader->getFilePath());
    duk_push_int(ctx, 1);
    duk_put_prop_string(ctx, -2, "ok");
}
