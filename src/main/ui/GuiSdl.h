#pragma once
// Gui on SDL 2: the video subsystem and the first display's modes.

#include "ui/Gui.h"

class GuiSdl : public Gui {
public:
    GuiSdl() = default;
    ~GuiSdl() override;
    GuiSdl(const GuiSdl&) = delete;
    GuiSdl& operator=(const GuiSdl&) = delete;

    bool init() override;
    bool exit() override;

private:
    bool initialized = false;
};
