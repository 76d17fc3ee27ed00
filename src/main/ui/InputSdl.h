#pragma once
// Input on SDL 2's event queue.

#include "ui/Input.h"

#include <SDL.h>

#include <memory>

class InputSdl : public Input {
public:
    InputSdl();
    ~InputSdl() override = default;

    void pollEvents() override;
    bool quitRequestedWhileBusy() override;
    bool isCtrlDown() const { return ctrlDown; }

private:
    void processEvent(const SDL_Event& event);
    void actOnKey(SDL_Keycode key);
    // Keeps the Shadertoy mouse state (left button only).
    void followMouse(const SDL_Event& event);

    std::unique_ptr<SDL_Event> event;
    bool ctrlDown = false;
};
