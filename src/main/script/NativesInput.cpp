// Input state and the start menu's state from scripts.

#include "script/NativeFamilies.h"
#include "script/ScriptEngineDuktape.h"
#include "ui/Input.h"
#include "ui/Menu.h"

namespace {

duk_ret_t duk_inputSetUserExit(duk_context* ctx) {
    // Throws a TypeError in the script for anything but a boolean.
    bool exit = duk_require_boolean(ctx, 0) != 0;
    Input::getInstance().setUserExit(exit);
    return 0;
}

duk_ret_t duk_inputIsUserExit(duk_context* ctx) {
    duk_push_boolean(ctx, Input::getInstance().isUserExit());
    return 1;
}

duk_ret_t duk_inputPollEvents(duk_context*) {
    Input::getInstance().pollEvents();
    return 0;
}

duk_ret_t duk_menuSetQuit(duk_context* ctx) {
    bool quit = duk_require_boolean(ctx, 0) != 0;
    Menu::getInstance().setQuit(quit);
    return 0;
}

duk_ret_t duk_menuGetWidth(duk_context* ctx) {
    duk_push_uint(ctx, Menu::getInstance().getWidth());
    return 1;
}

duk_ret_t duk_menuGetHeight(duk_context* ctx) {
    duk_push_uint(ctx, Menu::getInstance().getHeight());
    return 1;
}

const NativeFunction INPUT_FUNCTIONS[] = {
    {"inputSetUserExit", duk_inputSetUserExit, 1},
    {"inputIsUserExit", duk_inputIsUserExit, 0},
    {"inputPollEvents", duk_inputPollEvents, 0},
    {"menuSetQuit", duk_menuSetQuit, 1},
    {"menuGetWidth", duk_menuGetWidth, 0},
    {"menuGetHeight", duk_menuGetHeight, 0},
};

}  // namespace

void bindInputFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(INPUT_FUNCTIONS);
}
