#pragma once
// Driving the start menu from tests: a key the menu finds in the event queue, and a watchdog
// that closes a menu which ignores it, so the test fails instead of hanging.

#include <SDL.h>

namespace test {

// A key held down: the menu reads it in the frame after the event.
void pressKey(SDL_Scancode scancode, SDL_Keycode key);

// A key going down or up with the modifiers `mods` held. Dear ImGui's SDL back end reads the
// modifiers from SDL's state, which pushed events do not change: they are set here and stay
// set until the caller puts them back (SDL_SetModState(KMOD_NONE)) after the frame that reads
// the event.
void pushKey(SDL_Scancode scancode, SDL_Keycode key, bool down, SDL_Keymod mods = KMOD_NONE);

// The pointer moved to (x, y) of `window`, as SDL reports it.
void pushMouseMotion(SDL_Window* window, int x, int y);
// A mouse button pressed or let go at (x, y) of `window`. The editor's back end takes a
// button-down event as the button held for that frame: a held button is one event per frame.
void pushMouseButton(SDL_Window* window, int x, int y, bool down, Uint8 button = SDL_BUTTON_LEFT);

// While it lives, a quit request arrives after `milliseconds`.
class QuitWatchdog {
public:
    explicit QuitWatchdog(Uint32 milliseconds = 20000);
    ~QuitWatchdog();
    QuitWatchdog(const QuitWatchdog&) = delete;
    QuitWatchdog& operator=(const QuitWatchdog&) = delete;

private:
    SDL_TimerID timer = 0;
};

}  // namespace test
