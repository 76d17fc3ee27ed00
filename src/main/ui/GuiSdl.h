#pragma once
// Gui on SDL 2: the video subsystem and the first display's modes.

#include "ui/Gui.h"

#include <vector>

class GuiSdl : public Gui {
public:
    GuiSdl() = default;
    ~GuiSdl() override;
    GuiSdl(const GuiSdl&) = delete;
    GuiSdl& operator=(const GuiSdl&) = delete;

    bool init() override;
    bool exit() override;

    // The modes a menu offers from the display's list (largest first, one entry per refresh rate
    // and pixel format): each size once, and none larger than the canvas in both directions.
    static std::vector<DisplayMode> usableModes(const std::vector<DisplayMode>& listed, float canvasWidth,
                                                float canvasHeight);

private:
    bool initialized = false;
};
