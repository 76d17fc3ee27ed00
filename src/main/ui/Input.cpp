#include "ui/Input.h"

#include "EnginePlayer.h"
#include "Logger.h"
#include "Settings.h"
#include "ui/InputSdl.h"
#include "ui/Window.h"

Input& Input::getInstance() {
    static InputSdl instance;
    return instance;
}

void Input::rewindToStart() {
    EnginePlayer::getInstance().getTimer()->setTimeInSeconds(0.0);
    redraw();
}

void Input::rewindToEnd() {
    Timer* timer = EnginePlayer::getInstance().getTimer();
    timer->setTimeInSeconds(Settings::demo.length - 0.1);
    timer->pause(true);
    redraw();
}

void Input::rewind(double seconds) {
    Timer* timer = EnginePlayer::getInstance().getTimer();
    double target = timer->getTimeInSeconds() + seconds;
    if (target < 0.0) {
        target = 0.0;
    } else if (target > Settings::demo.length) {
        target = Settings::demo.length - 0.1;
    }
    timer->setTimeInSeconds(target);
    redraw();
}

void Input::togglePause() {
    Timer* timer = EnginePlayer::getInstance().getTimer();
    timer->pause(!timer->isPause());
}

void Input::toggleEditor() {
    Settings::gui.editor = !Settings::gui.editor;
    redraw();
}

void Input::toggleFullscreen() {
    Window* window = EnginePlayer::getInstance().getWindow();
    if (window != nullptr) {
        window->setFullscreen(!window->getFullscreen());
    }
    redraw();
}

void Input::refresh() {
    // Reloading goes through the hot-reload manager, which is not part of this build yet:
    // until then there is nothing registered that could be reloaded.
}

void Input::redraw() {
    EnginePlayer::getInstance().forceRedraw();
}

void Input::resizeWindow() {
    Window* window = EnginePlayer::getInstance().getWindow();
    if (window != nullptr) {
        window->resize();
    }
}

void Input::takeScreenshot() {
    LOG_ERROR("FIXME - functionality not done yet");
}

void Input::toggleScreenLog() {
    LOG_ERROR("FIXME - functionality not done yet");
}
