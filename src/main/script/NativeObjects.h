#pragma once
// The plain objects native objects travel to scripts in. `ptr` is the object's handle in the
// engine's registry (see HandleRegistry.h); each builder pushes an empty object when given no
// native object.

#include <duktape.h>

class Shader;
class ShaderProgram;

void duk_push_empty_object(duk_context* ctx);
// {ptr, name, ok: 1}
void duk_push_shader_program_object(duk_context* ctx, ShaderProgram* program);
// {ptr, name, filename, ok: 1}; both names are the file path.
void duk_push_shader_object(duk_context* ctx, Shader* shader);
