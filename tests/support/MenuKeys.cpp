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

QuitWatchdog::QuitWatchdog(Uint32 milliseconds) {
    timer = SDL_AddTimer(
        milliseconds,
        [](Uint32, void*) -> Uint32 {
            SDL_Event quit;
            SDL_zero(quit);
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return 0;
        },
        nullptr);
}

QuitWatchdog::~QuitWatchdog() {
    SDL_RemoveTimer(timer);
}

}  // namespace test
