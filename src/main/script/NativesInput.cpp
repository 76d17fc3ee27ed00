// Input state and the start menu's state from scripts.

#include "script/NativeFamilies.h"
#include "script/ScriptEngineDuktape.h"
#include "ui/Input.h"
#include "ui/Menu.h"

namespace {

// duk_require_boolean raises the script error instead of returning, so after a wrong or missing
// argument setUserExit is not reached and the earlier request stands.
duk_ret_t duk_inputSetUserExit(duk_context* ctx) {
    // Throws a TypeError in the script for anything but a boolean.
    bool exit = duk_require_boolean(ctx, 0) != 0;
    Input::getInstance().setUserExit(exit);
    return 0;
}

// Returning 1 tells Duktape that the value on top of the stack is the result; with 0 the script
// would get undefined.
duk_ret_t duk_inputIsUserExit(duk_context* ctx) {
    duk_push_boolean(ctx, Input::getInstance().isUserExit());
    return 1;
}

duk_ret_t duk_inputPollEvents(duk_context*) {
    Input::getInstance().pollEvents();
    return 0;
}

// As strict as inputSetUserExit: the check comes before the menu is touched, so a 1 or a "true"
// string cannot end it by accident.
duk_ret_t duk_menuSetQuit(duk_context* ctx) {
    bool quit = duk_require_boolean(ctx, 0) != 0;
    Menu::getInstance().setQuit(quit);
    return 0;
}

// The size goes out as an unsigned integer, so the script sees a whole number that is not
// negative.
duk_ret_t duk_menuGetWidth(duk_context* ctx) {
    duk_push_uint(ctx, Menu::getInstance().getWidth());
    return 1;
}

duk_ret_t duk_menuGetHeight(duk_context* ctx) {
    duk_push_uint(ctx, Menu::getInstance().getHeight());
    return 1;
}

// The number in a row is how many arguments the function takes and must cover the highest stack
// index it reads, plus one.
const NativeFunction INPUT_FUNCTIONS[] = {
    {"inputSetUserExit", duk_inputSetUserExit, 1,
     "exit",
     "nothing",
     "Sets or clears the user's exit request; anything but a boolean throws a TypeError."},
    {"inputIsUserExit", duk_inputIsUserExit, 0,
     "",
     "true when the user asked to quit",
     "Reads the user's exit request."},
    {"inputPollEvents", duk_inputPollEvents, 0,
     "",
     "nothing",
     "Handles the pending window and keyboard events."},
    {"menuSetQuit", duk_menuSetQuit, 1,
     "quit",
     "nothing",
     "Ends the start menu: true quits the player, false starts the demo; anything but a boolean throws a TypeError."},
    {"menuGetWidth", duk_menuGetWidth, 0,
     "",
     "the start menu window's width in pixels",
     "Reads the start menu's width."},
    {"menuGetHeight", duk_menuGetHeight, 0,
     "",
     "the start menu window's height in pixels",
     "Reads the start menu's height."},
};

}  // namespace

// Binding and getInputTables read the same table, so a new row reaches both the engine and the
// listing.
void bindInputFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(INPUT_FUNCTIONS);
}

NativeFamilyTables getInputTables() {
    return nativeFamilyTables("Input and the start menu", INPUT_FUNCTIONS);
}
