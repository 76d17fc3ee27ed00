/*
 * Carries out the key and menu actions on whatever target is installed, and converts the mouse
 * state for shaders. Each action asks the target for its timer, window or loop at the moment it
 * runs and skips that part when the answer is null. Actions that move the time or change the view
 * end in redraw(), which passes the request to the same target. The editor switch lives in the
 * settings, so it flips without a target too.
 */
#include "ui/Input.h"

#include "Logger.h"
#include "Settings.h"
#include "io/FileRefreshManager.h"
#include "time/LoopRange.h"
#include "time/Timer.h"
#include "ui/InputActionTarget.h"
#include "ui/InputSdl.h"
#include "ui/Window.h"

namespace {

// Not owned: whoever installs a target must replace it or pass null before destroying it.
InputActionTarget* actionTarget = nullptr;

Timer* targetTimer() {
    return actionTarget != nullptr ? actionTarget->getTimer() : nullptr;
}

Window* targetWindow() {
    return actionTarget != nullptr ? actionTarget->getWindow() : nullptr;
}

}  // namespace

void Input::setActionTarget(InputActionTarget* target) {
    actionTarget = target;
}

Input& Input::getInstance() {
    static InputSdl instance;
    return instance;
}

void Input::rewindToStart() {
    Timer* timer = targetTimer();
    if (timer != nullptr) {
        timer->setTimeInSeconds(0.0);
    }
    redraw();
}

void Input::rewindToEnd() {
    Timer* timer = targetTimer();
    if (timer == nullptr) {
        return;
    }
    // Stops 0.1 s short of the length, so a 60 s demo is held at 59.9 s.
    timer->setTimeInSeconds(Settings::demo.length - 0.1);
    timer->pause(true);
    redraw();
}

void Input::rewind(double seconds) {
    Timer* timer = targetTimer();
    if (timer == nullptr) {
        return;
    }
    double target = timer->getTimeInSeconds() + seconds;
    if (target < 0.0) {
        target = 0.0;
    } else if (target > Settings::demo.length) {
        // Only a target beyond the length is pulled back. With a length of 60, 55 + 10 = 65
        // becomes 59.9, while 3 - 10 = -7 becomes 0 above.
        target = Settings::demo.length - 0.1;
    }
    timer->setTimeInSeconds(target);
    redraw();
}

void Input::togglePause() {
    Timer* timer = targetTimer();
    if (timer != nullptr) {
        timer->pause(!timer->isPause());
    }
}

namespace {

// Sets one end of the loop at the current time (`in` or the out point) and says where it is.
void setLoopEnd(bool in) {
    Timer* timer = targetTimer();
    LoopRange* loop = actionTarget != nullptr ? actionTarget->getLoopRange() : nullptr;
    if (timer == nullptr || loop == nullptr) {
        return;
    }
    if (in) {
        loop->setIn(timer->getTimeInSeconds());
    } else {
        loop->setOut(timer->getTimeInSeconds());
    }
    // Both ends are read back from the loop, so the line shows the range it really holds after the
    // change.
    LOG_INFO("Loop from %.2f to %.2f s%s", loop->getIn(), loop->getOut(), loop->isEnabled() ? "" : " (looping is off: Ctrl+l)");
}

}  // namespace

void Input::setLoopIn() {
    setLoopEnd(true);
}

void Input::setLoopOut() {
    setLoopEnd(false);
}

void Input::toggleLoop() {
    LoopRange* loop = actionTarget != nullptr ? actionTarget->getLoopRange() : nullptr;
    if (loop != nullptr) {
        // Only the switch changes; the in and out points stay for the next time looping is turned
        // on.
        loop->setEnabled(!loop->isEnabled());
        LOG_INFO("Looping %s (%.2f to %.2f s)", loop->isEnabled() ? "on" : "off", loop->getIn(), loop->getOut());
    }
}

void Input::toggleEditor() {
    Settings::gui.editor = !Settings::gui.editor;
    redraw();
}

void Input::toggleFullscreen() {
    Window* window = targetWindow();
    if (window != nullptr) {
        window->setFullscreen(!window->getFullscreen());
    }
    redraw();
}

void Input::refresh() {
    FileRefreshManager::getInstance().forceReload();
}

void Input::redraw() {
    if (actionTarget != nullptr) {
        actionTarget->forceRedraw();
    }
}

void Input::resizeWindow() {
    Window* window = targetWindow();
    if (window != nullptr) {
        window->resize();
    }
}

void Input::takeScreenshot() {
    if (actionTarget != nullptr) {
        actionTarget->takeScreenshot();
    }
}

void Input::toggleScreenLog() {
    // Not built yet: said once, with where the log can be read instead.
    static bool told = false;
    if (!told) {
        told = true;
        LOG_WARNING("The screen log (Ctrl+Tab) is not built yet; the log is written to '%s'", Settings::gui.logFile.c_str());
    }
}

std::array<float, 4> toShadertoyMouse(const MouseState& mouse, const WindowSettings& window, float canvasWidth, float canvasHeight) {
    // A canvas rectangle with no width or height would divide by zero below, so it gives the same
    // zeros as a mouse that was never clicked.
    if (!mouse.everClicked || window.canvasWidth == 0 || window.canvasHeight == 0) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    float scaleX = canvasWidth / static_cast<float>(window.canvasWidth);
    float scaleY = canvasHeight / static_cast<float>(window.canvasHeight);
    auto toCanvasX = [&](float x) { return (x - static_cast<float>(window.canvasX)) * scaleX; };
    // Window rows count from the top, canvas rows from the bottom.
    auto toCanvasY = [&](float y) { return (static_cast<float>(window.canvasY + window.canvasHeight) - y) * scaleY; };
    float clickX = toCanvasX(mouse.clickX);
    float clickY = toCanvasY(mouse.clickY);
    // The signs carry the button state: a click at 960, 810 gives z = 960 while held and -960 once
    // released, and w = 810 only while `clicked` is set, then -810.
    return {toCanvasX(mouse.x), toCanvasY(mouse.y), mouse.pressed ? clickX : -clickX, mouse.clicked ? clickY : -clickY};
}
