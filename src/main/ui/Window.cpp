/*
 * Holds the parts of a window that need no open one: its stored title and size, the factory, the
 * message box and the link to the logger. setTitle() and setDimensions() here only record values,
 * and this setTitle() ignores the suffix.
 */
#include "ui/Window.h"

#include "Logger.h"
#include "ui/WindowSdl.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// True when a message box could reach a person: a real video driver with a display.
bool canShowMessageBox() {
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) {
        return false;
    }
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset, so DISPLAY=":0" passes and DISPLAY="" does not.
    return (display != nullptr && display[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

}  // namespace

Window* Window::newInstance() {
    return new WindowSdl();
}

void Window::setTitle(std::string newTitle, std::string /*suffix*/) {
    title = std::move(newTitle);
}

void Window::setDimensions(unsigned newWidth, unsigned newHeight) {
    width = newWidth;
    height = newHeight;
}

void Window::showMessageBox(int level, const char* boxTitle, const char* message) {
    if (!canShowMessageBox()) {
        fprintf(stderr, "%s: %s\n", boxTitle, message);
        return;
    }
    // Levels other than warning, error and fatal show as information.
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (level == LOG_LEVEL_ERROR || level == LOG_LEVEL_FATAL) {
        flags = SDL_MESSAGEBOX_ERROR;
    } else if (level == LOG_LEVEL_WARNING) {
        flags = SDL_MESSAGEBOX_WARNING;
    }
    if (SDL_ShowSimpleMessageBox(flags, boxTitle, message, nullptr) != 0) {
        LOG_WARNING("Could not show message box, error: %s", SDL_GetError());
    }
}

void setLoggerWindow(Window* window) {
    if (window == nullptr) {
        setLoggerTitleFunction(nullptr);
        return;
    }
    // The logger keeps the bare pointer, so call setLoggerWindow(nullptr) before the window is
    // destroyed.
    setLoggerTitleFunction([window](const std::string& title) { window->setTitle(title, ""); });
}
