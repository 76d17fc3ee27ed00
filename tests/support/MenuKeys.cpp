/*
 * Puts hand-made SDL input events into the event queue, where the code under test finds them as if
 * a user had acted. Each event is zeroed first, so fields not set here, such as a motion's
 * relative distance, read as 0. QuitWatchdog pushes a quit request the same way, but from a timer.
 */
#include "support/MenuKeys.h"

namespace test {

void pressKey(SDL_Scancode scancode, SDL_Keycode key) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

void pushKey(SDL_Scancode scancode, SDL_Keycode key, bool down, SDL_Keymod mods) {
    SDL_SetModState(mods);
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = key;
    event.key.keysym.mod = static_cast<Uint16>(mods);
    SDL_PushEvent(&event);
}

void pushMouseMotion(SDL_Window* window, int x, int y) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(window);
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

void pushMouseButton(SDL_Window* window, int x, int y, bool down, Uint8 button) {
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.windowID = SDL_GetWindowID(window);
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

QuitWatchdog::QuitWatchdog(Uint32 milliseconds) {
    timer = SDL_AddTimer(
        milliseconds,
        [](Uint32, void*) -> Uint32 {
            // Runs on SDL's timer thread, from which pushing events is allowed. Returning 0 keeps
            // the timer from firing again.
            SDL_Event quit;
            SDL_zero(quit);
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return 0;
        },
        nullptr);
}

// Cancels a quit that is still pending, so it cannot reach a later test; a timer that has already
// fired is not affected.
QuitWatchdog::~QuitWatchdog() {
    SDL_RemoveTimer(timer);
}

}  // namespace test
