#pragma once
// The start menu: a small window of its own, shown before the demo when the settings ask for
// it, in which the viewer picks a display mode, full screen and mute, then starts or exits.
// Its content is the built-in script "_embedded/Menu.js"; MenuImGui runs it on Dear ImGui.
// Used once per process: init(), open() (runs until the viewer leaves), exit(), isQuit().

class Menu {
public:
    // The single MenuImGui, created on first use.
    static Menu& getInstance();

    virtual ~Menu() = default;
    virtual bool init() = 0;
    virtual bool exit() = 0;
    virtual bool open() = 0;
    virtual bool close() = 0;
    // One menu frame.
    virtual void render() = 0;
    virtual unsigned getWidth() = 0;
    virtual unsigned getHeight() = 0;

    // True when leaving the menu means not starting the demo.
    bool isQuit() const { return quit; }
    void setQuit(bool quit_) { quit = quit_; }

private:
    bool quit = false;
};
