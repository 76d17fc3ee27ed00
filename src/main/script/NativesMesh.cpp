// Meshes that scripts build vertex by vertex. A mesh belongs to the scripts: meshDelete
// releases it, and so does unloading the script that made it.

#include "Logger.h"
#include "Settings.h"
#include "graphics/model/Material.h"
#include "graphics/model/Mesh.h"
#include "graphics/model/TexturedQuad.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/NativeObjects.h"
#include "script/ScriptEngineDuktape.h"

namespace {

// Bindings that work on an existing mesh take it from argument 0 through here, passing their own
// script name as the caller. Each of them tests the result for null and then does nothing, so a
// handle that does not resolve turns the call into a no-op and the script goes on.
Mesh* meshHandle(duk_context* ctx, const char* caller) {
    return ScriptEngineDuktape::getHandleObject<Mesh>(ctx, 0, caller);
}

duk_ret_t duk_meshNew(duk_context* ctx) {
    duk_push_mesh_object(ctx, new Mesh());
    return 1;
}

// The lookup only checks that argument 0 resolves to a mesh. The release itself goes through the
// handle registry, by the handle made from the raw pointer, and not through a delete here, so the
// registry's entry goes along with the mesh.
duk_ret_t duk_meshDelete(duk_context* ctx) {
    if (meshHandle(ctx, "meshDelete") != nullptr) {
        ScriptEngineDuktape::getInstance().getHandles().remove(HandleRegistry::fromPointer(duk_get_pointer(ctx, 0)));
    }
    return 0;
}

duk_ret_t duk_meshClear(duk_context* ctx) {
    if (Mesh* mesh = meshHandle(ctx, "meshClear")) {
        mesh->clear();
    }
    return 0;
}

// Argument 0 is the handle, so the coordinates start at 1. Vertices, normals, texture coordinates
// and colours are added by separate calls and no binding compares their counts: the script keeps
// them in step.
duk_ret_t duk_meshAddVertex(duk_context* ctx) {
    if (Mesh* mesh = meshHandle(ctx, "meshAddVertex")) {
        mesh->addVertex(native::getFloat(ctx, 1), native::getFloat(ctx, 2), native::getFloat(ctx, 3));
    }
    return 0;
}

duk_ret_t duk_meshAddNormal(duk_context* ctx) {
    if (Mesh* mesh = meshHandle(ctx, "meshAddNormal")) {
        mesh->addNormal(native::getFloat(ctx, 1), native::getFloat(ctx, 2), native::getFloat(ctx, 3));
    }
    return 0;
}

duk_ret_t duk_meshAddTexCoord(duk_context* ctx) {
    if (Mesh* mesh = meshHandle(ctx, "meshAddTexCoord")) {
        mesh->addTexCoord(native::getFloat(ctx, 1), native::getFloat(ctx, 2));
    }
    return 0;
}

duk_ret_t duk_meshAddColor(duk_context* ctx) {
    if (Mesh* mesh = meshHandle(ctx, "meshAddColor")) {
        // The four components go to the mesh as given, in the 0 to 1 range, without the 255
        // scaling that glColor4ub uses.
        mesh->addColor(native::getFloat(ctx, 1), native::getFloat(ctx, 2), native::getFloat(ctx, 3), native::getFloat(ctx, 4));
    }
    return 0;
}

duk_ret_t duk_meshAddIndex(duk_context* ctx) {
    if (Mesh* mesh = meshHandle(ctx, "meshAddIndex")) {
        // Duktape reads an argument that is not a number as 0, so such a call adds index 0.
        mesh->addIndex(duk_get_uint(ctx, 1));
    }
    return 0;
}

duk_ret_t duk_meshSetFaceDrawType(duk_context* ctx) {
    if (Mesh* mesh = meshHandle(ctx, "meshSetFaceDrawType")) {
        // The number goes through the same mapping as glBegin's, so both accept the same
        // constants: 5 (GL_TRIANGLE_STRIP) gives a strip, and a number outside the known
        // primitives gives triangles.
        mesh->setFaceDrawType(faceTypeForPrimitive(duk_get_uint(ctx, 1)));
    }
    return 0;
}

duk_ret_t duk_meshMaterialSetTexture(duk_context* ctx) {
    Mesh* mesh = meshHandle(ctx, "meshMaterialSetTexture");
    // The second handle must resolve to a textured quad, such as an image object. Both handles are
    // looked up before either is tested.
    TexturedQuad* quad = ScriptEngineDuktape::getHandleObject<TexturedQuad>(ctx, 1, "meshMaterialSetTexture");
    unsigned unit = duk_get_uint(ctx, 2);
    if (mesh == nullptr || quad == nullptr) {
        return 0;
    }
    unsigned units = Settings::demo.graphics.maxTextureUnits;
    // Valid units run from 0 to units - 1: with 16 units, 15 is the last one taken and 16 is
    // refused. The test comes before the material is made, so a refused call leaves the mesh as it
    // was.
    if (unit >= units) {
        LOG_WARNING("meshMaterialSetTexture(): texture unit %u out of range, %u units", unit, units);
        return 0;
    }
    Texture* texture = quad->getTexture(0);
    LOG_TRACE("Setting texture 0x%p to mesh 0x%p unit %u", static_cast<void*>(texture), static_cast<void*>(mesh), unit);
    // The material is made on first need and reused afterwards, so textures for units 0 and 1 set
    // by two calls end up in the same material.
    if (mesh->getMaterial() == nullptr) {
        LOG_TRACE("Mesh has no material, setting some");
        mesh->setMaterial(new Material(), true);
    }
    mesh->getMaterial()->setTexture(texture, unit);
    // The mesh now shows a texture of the quad's image or frame buffer: it must not outlive it.
    ScriptEngineDuktape::getInstance().getHandles().copyDependencies(
        HandleRegistry::fromPointer(duk_get_pointer(ctx, 1)), HandleRegistry::fromPointer(duk_get_pointer(ctx, 0)));
    return 0;
}

duk_ret_t duk_meshGenerate(duk_context* ctx) {
    Mesh* mesh = meshHandle(ctx, "meshGenerate");
    // The context is asked for only when the mesh resolved. It is needed because generate()
    // uploads to OpenGL, while the calls that add data work without one.
    if (mesh != nullptr && native::hasGraphicsContext("meshGenerate")) {
        mesh->generate();
        mesh->print();
    }
    return 0;
}

duk_ret_t duk_meshDraw(duk_context* ctx) {
    Mesh* mesh = meshHandle(ctx, "meshDraw");
    if (mesh != nullptr && native::hasGraphicsContext("meshDraw")) {
        // Both values are passed on as they come, with no range test here. With begin 0 and end
        // 0.25, a mesh of 200 vertices and no indices draws about its first 50.
        mesh->draw(duk_get_number(ctx, 1), duk_get_number(ctx, 2));
    }
    return 0;
}

// The number in each row is the argument count, handle included: meshAddColor has 5 because it
// reads indices 0 to 4. A binding that starts reading a further argument needs its count raised
// too, or Duktape drops the extra value.
const NativeFunction MESH_FUNCTIONS[] = {
    {"meshNew", duk_meshNew, 0,
     "",
     "a mesh object {ptr}",
     "Makes an empty mesh owned by the script."},
    {"meshDelete", duk_meshDelete, 1,
     "ptr",
     "nothing",
     "Releases the mesh."},
    {"meshClear", duk_meshClear, 1,
     "ptr",
     "nothing",
     "Removes every vertex, normal, coordinate, colour and index."},
    {"meshAddVertex", duk_meshAddVertex, 4,
     "ptr, x, y, z",
     "nothing",
     "Adds a vertex."},
    {"meshAddNormal", duk_meshAddNormal, 4,
     "ptr, x, y, z",
     "nothing",
     "Adds a normal."},
    {"meshAddTexCoord", duk_meshAddTexCoord, 3,
     "ptr, u, v",
     "nothing",
     "Adds a texture coordinate."},
    {"meshAddColor", duk_meshAddColor, 5,
     "ptr, r, g, b, a",
     "nothing",
     "Adds a vertex colour (0 to 1)."},
    {"meshAddIndex", duk_meshAddIndex, 2,
     "ptr, index",
     "nothing",
     "Adds an index."},
    {"meshSetFaceDrawType", duk_meshSetFaceDrawType, 2,
     "ptr, primitive",
     "nothing",
     "Sets the primitive (POINTS ... TRIANGLE_STRIP; others draw triangles)."},
    {"meshMaterialSetTexture", duk_meshMaterialSetTexture, 3,
     "ptr, texturePtr, unit",
     "nothing",
     "Shows an image's texture on that unit of the mesh's material (made when missing)."},
    {"meshGenerate", duk_meshGenerate, 1,
     "ptr",
     "nothing",
     "Uploads the mesh to OpenGL."},
    {"meshDraw", duk_meshDraw, 3,
     "ptr, begin, end",
     "nothing",
     "Draws the leading fraction end (0 to 1) of the mesh's vertices or indices; begin must be 0."},
};

}  // namespace

void bindMeshFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(MESH_FUNCTIONS);
}

// Hands out the same table that bindMeshFunctions registers, so a new row reaches both.
NativeFamilyTables getMeshTables() {
    return nativeFamilyTables("Meshes", MESH_FUNCTIONS);
}
