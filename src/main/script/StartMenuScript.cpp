/*
 * Gives the menu two callbacks; the first creates the script variable that the second renders, so
 * it must run first.
 */
#include "script/StartMenuScript.h"

#include "script/ScriptEngine.h"
#include "ui/Menu.h"

void setStartMenuScript(Menu& menu) {
    menu.setContent([]() { ScriptEngine::getInstance().evalString("var menu = new Menu();"); },
                    []() { ScriptEngine::getInstance().evalString("menu.render();"); });
}
