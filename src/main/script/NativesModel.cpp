// 3D models from scripts, and the object placement calls that act on the global matrix stack.
// Models come from their cache (which owns them); scripts hold borrowed handles. A model name
// is a project file: one that climbs out of the project folder is refused.

#include "Logger.h"
#include "io/File.h"
#include "graphics/model/Mesh.h"
#include "graphics/model/Model.h"
#include "graphics/model/ModelFileSystem.h"
#include "io/MemoryManager.h"
#include "math/TransformationMatrix.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"

#include <set>
#include <string>

namespace {

// Used by drawObject and the node calls. The setObject calls that act on the matrix stack never
// look at their handle.
Model* modelHandle(duk_context* ctx, const char* caller) {
    return ScriptEngineDuktape::getHandleObject<Model>(ctx, 0, caller);
}

duk_ret_t duk_loadObject(duk_context* ctx) {
    const char* name = native::getString(ctx, 0, "loadObject");
    // The result object is pushed before any check, so every return below hands the script an
    // object. On failure it is the empty {}, which a script can tell by the missing ptr.
    duk_push_object(ctx);
    if (name == nullptr || !native::hasGraphicsContext("loadObject")) {
        return 1;
    }
    // Tested before the cache is asked, so a refused name never reaches it.
    if (!File::staysInsideDemoFolders(name)) {
        LOG_ERROR("Model file name leaves the project folder, not loaded. file:'%s'", name);
        return 1;
    }
    Model* model = MemoryManager<Model>::getInstance().getResource(name, false);
    if (model == nullptr) {
        LOG_ERROR("Model file not found. file:'%s'", name);
        return 1;
    }
    // A model that is already loaded and not modified is used as it stands, so loading the same
    // file repeatedly costs no second load. The isLoaded() test that follows catches a load that
    // failed.
    if (!model->isLoaded() || model->modified()) {
        model->load();
    }
    if (!model->isLoaded()) {
        return 1;
    }
    // The cache owns the model, so the handle is registered as borrowed: releasing the handle must
    // not delete a model that the cache still holds.
    ScriptEngineDuktape::pushHandle(ctx, model, HandleRegistry::Ownership::BORROWED);
    // The handle is on top of the stack at -1 and the result object below it at -2. Storing the
    // property pops the value, which leaves the object on top again for the next property and for
    // the return.
    duk_put_prop_string(ctx, -2, "ptr");
    std::string filename = model->getFilePath();
    // This is the path the model reports, not the name the script passed. The explicit length
    // means the string does not depend on a terminator.
    duk_push_lstring(ctx, filename.data(), filename.size());
    duk_put_prop_string(ctx, -2, "filename");
    return 1;
}

// Camera name, frame and depth-clear flag are the definition's; the model draws what its
// file and the demo time say.
duk_ret_t duk_drawObject(duk_context* ctx) {
    // The binding is registered with DUK_VARARGS, so Duktape does not fill in missing arguments
    // with undefined: a call without any has nothing at index 0, which is tested before the handle
    // is read.
    if (duk_get_top(ctx) == 0 || !native::hasGraphicsContext("drawObject")) {
        return 0;
    }
    if (Model* model = modelHandle(ctx, "drawObject")) {
        model->draw();
    }
    return 0;
}

// The model's mesh of the name at index 1, or null after a warning.
Mesh* nodeMesh(duk_context* ctx, const char* caller) {
    Model* model = modelHandle(ctx, caller);
    if (model == nullptr) {
        return nullptr;
    }
    const char* node = native::getString(ctx, 1, caller);
    if (node == nullptr) {
        return nullptr;
    }
    Mesh* mesh = model->getMesh(std::string(node));
    if (mesh == nullptr) {
        // Node definitions are applied every frame: each unknown name is said once.
        static std::set<std::string> reported;
        // insert() reports true only the first time a key is seen. The path is part of the key, so
        // a node "wheel" missing from two models is reported for each. The set lives as long as
        // the process, so loading a model again does not repeat the warning.
        if (reported.insert(model->getFilePath() + "\n" + node).second) {
            LOG_WARNING("Node name not recognized! node:'%s', model:'%s'", node, model->getFilePath().c_str());
        }
    }
    return mesh;
}

// The position is set on the model's own mesh, not on the matrix stack. Models are shared through
// the cache, so the change shows for every handle to the same model, from its next draw on.
duk_ret_t duk_setObjectNodePosition(duk_context* ctx) {
    if (Mesh* mesh = nodeMesh(ctx, "setObjectNodePosition")) {
        mesh->setTranslate(native::getFloat(ctx, 2), native::getFloat(ctx, 3), native::getFloat(ctx, 4));
    }
    return 0;
}

duk_ret_t duk_setObjectNodeScale(duk_context* ctx) {
    if (Mesh* mesh = nodeMesh(ctx, "setObjectNodeScale")) {
        mesh->setScale(native::getFloat(ctx, 2), native::getFloat(ctx, 3), native::getFloat(ctx, 4));
    }
    return 0;
}

duk_ret_t duk_setObjectNodeRotation(duk_context* ctx) {
    if (Mesh* mesh = nodeMesh(ctx, "setObjectNodeRotation")) {
        // Each angle is multiplied by its own factor: degrees 90, 90, 90 with factors 1, 0, 0.5
        // set 90, 0 and 45.
        mesh->setRotate(native::getFloat(ctx, 2) * native::getFloat(ctx, 5), native::getFloat(ctx, 3) * native::getFloat(ctx, 6),
                        native::getFloat(ctx, 4) * native::getFloat(ctx, 7));
    }
    return 0;
}

// Changes the current matrix and so whatever is drawn next, not just one model. A script that
// wants to limit the effect encloses its calls in glPushMatrix and glPopMatrix.
duk_ret_t duk_setObjectPosition(duk_context* ctx) {
    native::matrix().translate(native::getFloat(ctx, 1), native::getFloat(ctx, 2), native::getFloat(ctx, 3));
    return 0;
}

duk_ret_t duk_setObjectScale(duk_context* ctx) {
    native::matrix().scale(native::getFloat(ctx, 1), native::getFloat(ctx, 2), native::getFloat(ctx, 3));
    return 0;
}

// The three turns are applied in the order X, Y, Z, and changing it changes the result. The angles
// are not negated as in glRotatef: 90 with factors 1, 0, 0 passes 90 to rotateX here, where
// glRotatef(90, 1, 0, 0) passes -90.
duk_ret_t duk_setObjectRotation(duk_context* ctx) {
    native::matrix().rotateX(native::getFloat(ctx, 1) * native::getFloat(ctx, 4));
    native::matrix().rotateY(native::getFloat(ctx, 2) * native::getFloat(ctx, 5));
    native::matrix().rotateZ(native::getFloat(ctx, 3) * native::getFloat(ctx, 6));
    return 0;
}

// The name stays bound so that a script calling it keeps running; each call logs the warning.
duk_ret_t duk_setObjectPivot(duk_context*) {
    LOG_WARNING("NOT IMPLEMENTED");
    return 0;
}

duk_ret_t duk_setObjectColor(duk_context*) {
    LOG_WARNING("NOT IMPLEMENTED");
    return 0;
}

duk_ret_t duk_setPerspective3d(duk_context* ctx) {
    int flag = duk_get_int(ctx, 0);
    if (!native::hasGraphicsContext("setPerspective3d")) {
        return 0;
    }
    // Only the number 1 selects 3D. Duktape reads a value that is not a number as 0, so a script
    // passing true gets the 2D projection.
    if (flag == 1) {
        native::matrix().perspective3d();
    } else {
        native::matrix().perspective2d();
    }
    return 0;
}

// Counts include the handle and, for node calls, the node name: setObjectNodeRotation has 8, for
// those two, three angles and three factors.
const NativeFunction MODEL_FUNCTIONS[] = {
    {"loadObject", duk_loadObject, 1,
     "fileName",
     "a model object {ptr, filename}, or {} when the file is missing, outside the project or fails to load",
     "Loads a 3D model file."},
    {"drawObject", duk_drawObject, DUK_VARARGS,
     "ptr",
     "nothing",
     "Draws the model at the demo time with the current matrix; extra arguments are ignored."},
    {"setObjectPosition", duk_setObjectPosition, 4,
     "ptr, x, y, z",
     "nothing",
     "Translates the current matrix (the model itself is not used)."},
    {"setObjectScale", duk_setObjectScale, 4,
     "ptr, x, y, z",
     "nothing",
     "Scales the current matrix (the model itself is not used)."},
    {"setObjectRotation", duk_setObjectRotation, 7,
     "ptr, degreesX, degreesY, degreesZ, x, y, z",
     "nothing",
     "Rotates the current matrix by degreesX * x about X, then Y, then Z (the model itself is not used)."},
    {"setObjectPivot", duk_setObjectPivot, 4,
     "ptr, x, y, z",
     "nothing",
     "Not available: logs a warning and does nothing."},
    {"setObjectColor", duk_setObjectColor, 5,
     "ptr, r, g, b, a",
     "nothing",
     "Not available: logs a warning and does nothing."},
    {"setObjectNodePosition", duk_setObjectNodePosition, 5,
     "ptr, node, x, y, z",
     "nothing",
     "Moves the named node (mesh) of the model; an unknown node is reported once."},
    {"setObjectNodeScale", duk_setObjectNodeScale, 5,
     "ptr, node, x, y, z",
     "nothing",
     "Scales the named node of the model."},
    {"setObjectNodeRotation", duk_setObjectNodeRotation, 8,
     "ptr, node, degreesX, degreesY, degreesZ, x, y, z",
     "nothing",
     "Rotates the named node by degreesX * x, degreesY * y, degreesZ * z."},
    {"setPerspective3d", duk_setPerspective3d, 1,
     "flag",
     "nothing",
     "Switches to the 3D projection when flag is 1, else to the canvas's 2D projection."},
};

}  // namespace

void bindModelFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(MODEL_FUNCTIONS);
}

NativeFamilyTables getModelTables() {
    return nativeFamilyTables("Models and object placement", MODEL_FUNCTIONS);
}
