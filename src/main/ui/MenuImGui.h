#pragma once
// The start menu on Dear ImGui with its SDL and OpenGL 3 back ends: an 800 x 400 window whose
// every frame is drawn by the script's menu.render().

#include "ui/MenuSdl.h"

class MenuImGui : public MenuSdl {
public:
    MenuImGui() = default;
    ~MenuImGui() override;

    // One body serves both bases.
    bool init() override;
    bool exit() override;
    bool open() override;
    bool close() override;
    void render() override;
    unsigned getWidth() override { return WindowSdl::getWidth(); }
    unsigned getHeight() override { return WindowSdl::getHeight(); }

private:
    void shutdownGui();

    bool guiStarted = false;
};
