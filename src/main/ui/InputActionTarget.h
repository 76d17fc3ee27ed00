#pragma once
// What the key actions of Input drive: the demo timer, the window, the request to redraw and
// the screenshot.
// It lives above the input layer; the player implements it and installs itself when it is
// made (Input::setActionTarget). Without a target the actions do nothing.

class LoopRange;
class Timer;
class Window;

class InputActionTarget {
public:
    virtual ~InputActionTarget() = default;
    virtual Timer* getTimer() = 0;
    // Null while no window is open.
    virtual Window* getWindow() = 0;
    virtual void forceRedraw() = 0;
    // Saves the canvas as a picture; false when it could not.
    virtual bool takeScreenshot() = 0;
    // The tool's loop range; null where there is none.
    virtual LoopRange* getLoopRange() = 0;
};
