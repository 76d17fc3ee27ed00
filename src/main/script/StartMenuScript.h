#pragma once
// The start menu's content is the built-in script "Menu.js", drawn through the scripts' ImGui
// module: this hands it to the menu, which knows no script engine.

class Menu;

void setStartMenuScript(Menu& menu);
