/*
 * Builds the script objects that carry native handles, each left on top of the value stack.
 * Programs, shaders and frame buffers are registered as borrowed, while quads and meshes are
 * handed over to the registry as owned. A frame buffer object nests the texture object of its
 * quad, which goes through the same helper as a standalone texture.
 */
#include "script/NativeObjects.h"

#include "graphics/Fbo.h"
#include "graphics/Shader.h"
#include "graphics/TextureOpenGl.h"
#include "graphics/model/Mesh.h"
#include "graphics/model/TexturedQuad.h"
#include "graphics/ShaderProgram.h"
#include "script/ScriptEngineDuktape.h"

#include <string>

namespace {

// Expects the target object on top of the stack, and leaves it there. The explicit length keeps
// text with embedded zero bytes whole.
void putString(duk_context* ctx, const char* key, const std::string& value) {
    duk_push_lstring(ctx, value.data(), value.size());
    duk_put_prop_string(ctx, -2, key);
}

template <class T>
void putHandle(duk_context* ctx, T* object) {
    // Borrowed, so releasing the handle never deletes the object, and pushing the same object
    // again yields the same handle.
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

namespace {

// Takes over the quad: once added as owned, the registry deletes it, so the caller must not.
void putTextureObject(duk_context* ctx, TexturedQuad* quad, const ManagedMemoryObject* dependsOn) {
    duk_push_object(ctx);
    if (quad == nullptr) {
        return;
    }
    HandleRegistry& handles = ScriptEngineDuktape::getInstance().getHandles();
    HandleRegistry::Handle handle = handles.add(quad, HandleRegistry::Ownership::OWNED);
    // Ties the quad to the resource whose texture it shows. When that resource is destroyed the
    // quad is released too, and a script still holding the handle gets a failed lookup.
    handles.addDependency(handle, dependsOn);
    duk_push_pointer(ctx, HandleRegistry::toPointer(handle));
    duk_put_prop_string(ctx, -2, "ptr");
    // The id stays 0 when the quad has no texture or one that is not a TextureOpenGl.
    auto* texture = dynamic_cast<TextureOpenGl*>(quad->getTexture(0));
    duk_push_uint(ctx, texture != nullptr ? texture->getId() : 0u);
    duk_put_prop_string(ctx, -2, "id");
}

}  // namespace

void duk_push_texture_object(duk_context* ctx, TexturedQuad* quad, const ManagedMemoryObject* shows) {
    putTextureObject(ctx, quad, shows);
}

void duk_push_fbo_object(duk_context* ctx, Fbo* fbo, TexturedQuad* quad) {
    duk_push_object(ctx);
    if (fbo == nullptr) {
        // The quad was handed over by the caller, so each path that does not register it has to
        // delete it here or it would leak.
        delete quad;
        return;
    }
    putHandle(ctx, fbo);
    if (quad != nullptr && quad->getMesh().isGenerated()) {
        putTextureObject(ctx, quad, fbo);
    } else {
        delete quad;
        // Stands in for the texture object, so `color` is always an object and a script can read
        // its properties without an error.
        duk_push_object(ctx);
    }
    // Both branches left one object above the frame buffer's, which is therefore at -2.
    duk_put_prop_string(ctx, -2, "color");
}

void duk_push_mesh_object(duk_context* ctx, Mesh* mesh) {
    duk_push_object(ctx);
    if (mesh == nullptr) {
        return;
    }
    ScriptEngineDuktape::pushHandle(ctx, mesh, HandleRegistry::Ownership::OWNED);
    duk_put_prop_string(ctx, -2, "ptr");
}

// The cases are OpenGL's primitive numbers. GL_TRIANGLES is 4 and has no case of its own: it takes
// the default, as do unlisted values such as 6, a triangle fan.
FaceType faceTypeForPrimitive(unsigned primitive) {
    switch (primitive) {
    case 0:
        return FaceType::POINTS;
    case 1:
        return FaceType::LINES;
    case 2:
        return FaceType::LINE_LOOP;
    case 3:
        return FaceType::LINE_STRIP;
    case 5:
        return FaceType::TRIANGLE_STRIP;
    default:
        return FaceType::TRIANGLES;
    }
}
