#pragma once
// Drains the window system's event queue once per frame: notices the user's request to quit
// and, in tool mode, turns window resizes, dropped files and Ctrl-key chords into actions on
// the demo timer, the window and the editor. The actions are static so the editor menu can
// call them too. InputSdl implements it.

#include <array>

class InputActionTarget;
struct WindowSettings;

// The mouse as a Shadertoy shader sees it, in window pixels from the top-left corner: where
// the pointer is while the left button is held, where the button went down last, whether it
// is down now, and whether it went down since the previous frame.
struct MouseState {
    float x = 0.0f;
    float y = 0.0f;
    float clickX = 0.0f;
    float clickY = 0.0f;
    bool pressed = false;
    bool clicked = false;
    // Until the first click everything stays zero, as on Shadertoy.
    bool everClicked = false;
    // Where the pointer was last seen over the window, held or not (for the tool's panels).
    float pointerX = 0.0f;
    float pointerY = 0.0f;
    bool pointerSeen = false;
};

// Shadertoy's iMouse from the mouse state: xy the held position, zw the click position, both in
// canvas pixels from the bottom-left (the canvas is `canvasWidth` x `canvasHeight` pixels,
// shown in the window's canvas rectangle); z is negative while the button is up, w negative
// except in the frame of the click.
std::array<float, 4> toShadertoyMouse(const MouseState& mouse, const WindowSettings& window, float canvasWidth, float canvasHeight);

class Input {
public:
    // The single InputSdl, created on first use.
    static Input& getInstance();

    virtual ~Input() = default;
    virtual bool init() { return true; }
    virtual bool exit() { return true; }
    virtual void setUserExit(bool userExit_) { userExit = userExit_; }
    virtual bool isUserExit() { return userExit; }
    virtual void pollEvents() = 0;
    // Whether the viewer asked to quit (Escape, the window's close, SIGTERM), without taking
    // any other event from the queue. For the watchdog's thread while a script holds the main
    // thread, which then polls nothing.
    virtual bool quitRequestedWhileBusy() { return false; }
    const MouseState& getMouse() const { return mouse; }

    // Demo time 0:00.
    static void rewindToStart();
    // 0.1 seconds before the demo's end, paused.
    static void rewindToEnd();
    // Moves the demo time, kept within 0 and 0.1 seconds before the end.
    static void rewind(double seconds);
    static void togglePause();
    // The tool's loop: its in or out point at the current time, and looping on or off.
    static void setLoopIn();
    static void setLoopOut();
    static void toggleLoop();
    static void toggleEditor();
    static void toggleFullscreen();
    // Reloads every reloadable file now.
    static void refresh();
    static void redraw();
    static void resizeWindow();
    static void takeScreenshot();
    static void toggleScreenLog();

    // What the actions drive (see InputActionTarget.h); null removes it.
    static void setActionTarget(InputActionTarget* target);

protected:
    bool userExit = false;
    MouseState mouse;
};
