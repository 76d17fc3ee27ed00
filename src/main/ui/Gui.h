#pragma once
// The window system as the start menu sees it: brought up once at player start, it lists the
// display modes the menu offers. GuiSdl implements it on SDL 2.

#include "base/DisplayMode.h"

#include <vector>

class Gui {
public:
    // The single GuiSdl, created on first use.
    static Gui& getInstance();

    virtual ~Gui() = default;
    virtual bool init() = 0;
    virtual bool exit() = 0;

    // Empty until init() found usable modes; scripts fill it from the graphics settings then.
    std::vector<DisplayMode>& getDisplayModes() { return displayModes; }

protected:
    std::vector<DisplayMode> displayModes;
};
