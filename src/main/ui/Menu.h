#pragma once
// The start menu: a small window of its own, shown before the demo when the settings ask for
// it, in which the viewer picks a display mode, full screen and mute, then starts or exits.
// Its content is the built-in script "_embedded/Menu.js"; MenuImGui runs it on Dear ImGui.
// Used once per process: setContent(), init(), open() (runs until the viewer leaves), exit(),
// isQuit().

#include <functional>
#include <utility>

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

    // What the menu shows, handed in by whoever owns the script that draws it: `start` runs
    // as the menu opens, `frame` draws each of its frames between Dear ImGui's NewFrame and
    // Render.
    void setContent(std::function<void()> start_, std::function<void()> frame_) {
        start = std::move(start_);
        frame = std::move(frame_);
    }

    // True when leaving the menu means not starting the demo.
    bool isQuit() const { return quit; }
    void setQuit(bool quit_) { quit = quit_; }

protected:
    std::function<void()> start;
    std::function<void()> frame;

private:
    bool quit = false;
};
