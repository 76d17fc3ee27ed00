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

class Fbo;
class ManagedMemoryObject;
class Mesh;
class TexturedQuad;
enum class FaceType;

// Registers a new quad as owned by the scripts (by the script loading now), depending on the
// resource whose texture it shows (an image or a frame buffer; null for none), and pushes its
// texture object {ptr, id}; an empty object for no quad.
void duk_push_texture_object(duk_context* ctx, TexturedQuad* quad, const ManagedMemoryObject* shows);
// {ptr, color}: `color` is the texture object of the quad showing the frame buffer, or an empty
// object when that quad's mesh is not generated. The quad becomes the scripts' like above.
void duk_push_fbo_object(duk_context* ctx, Fbo* fbo, TexturedQuad* quad);
// {ptr} of a mesh the scripts own.
void duk_push_mesh_object(duk_context* ctx, Mesh* mesh);

// The mesh primitive for an OpenGL primitive constant; anything unknown draws triangles.
FaceType faceTypeForPrimitive(unsigned primitive);
