#pragma once
// A menu that is an SDL window of its own. Adds nothing; the GUI library's menu builds on it.

#include "ui/Menu.h"
#include "ui/WindowSdl.h"

class MenuSdl : public Menu, public WindowSdl {
};
