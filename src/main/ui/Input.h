#pragma once
// Drains the window system's event queue once per frame: notices the user's request to quit
// and, in tool mode, turns window resizes, dropped files and Ctrl-key chords into actions on
// the demo timer, the window and the editor. The actions are static so the editor menu can
// call them too. InputSdl implements it.

class InputActionTarget;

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

    // Demo time 0:00.
    static void rewindToStart();
    // 0.1 seconds before the demo's end, paused.
    static void rewindToEnd();
    // Moves the demo time, kept within 0 and 0.1 seconds before the end.
    static void rewind(double seconds);
    static void togglePause();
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
};
