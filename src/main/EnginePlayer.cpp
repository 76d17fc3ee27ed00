#include "EnginePlayer.h"

#include "Logger.h"
#include "Settings.h"
#include "time/SystemTime.h"
#include "time/TimeFormatter.h"

#include <string>

namespace {

TimeFormatter tf("mm:ss", TimeFormatter::Kind::DURATION);
std::string endTime;
int elapsedSeconds = -1;
uint64_t previousTime = 0;

}  // namespace

EnginePlayer& EnginePlayer::getInstance() {
    static EnginePlayer instance;
    return instance;
}

EnginePlayer::EnginePlayer() {
    redraw = false;
    forceReload();
    DemoSettings::setLoadListener([this](const DemoSettings& demo) {
        fps.setTargetFps(demo.targetFps);
        timer.setBeatsPerMinute(demo.beatsPerMinute);
    });
}

EnginePlayer::~EnginePlayer() {
    // The logger may outlive the player during static destruction.
    clearLoggerTimer();
}

void EnginePlayer::forceReload() {
    reload = true;
    progress = 0.0;
}

void EnginePlayer::updateEndTime() {
    double length = Settings::demo.length > 0.0 ? Settings::demo.length : 0.0;
    endTime = tf.format(Date(static_cast<uint64_t>(length * 1000.0)));
}

bool EnginePlayer::init() {
    setLoggerPrintState("PRELOAD");

    DemoSettings::loadDemoSettings("script.json");
    return true;
}

void EnginePlayer::drawLoadingBar() {
}

void EnginePlayer::drawDemo() {
}

bool EnginePlayer::load() {
    uint64_t startTime = SystemTime::getTimeInMillis();
    setLoggerPrintState("LOAD");
    setDrawFunction([this]() { drawLoadingBar(); });

    setDrawFunction([this]() { drawDemo(); });
    LOG_DEBUG("Loading time %u ms", static_cast<unsigned>(SystemTime::getTimeInMillis() - startTime));
    return !exitRequested;
}

void EnginePlayer::run() {
    setLoggerPrintState("RUN");
    updateEndTime();
    for (;;) {
        if (exitRequested) {
            return;
        }
        processFrame();
        double length = Settings::demo.length;
        if (length > 0.0 && timer.getTimeInSeconds() >= length) {
            break;
        }
    }
    LOG_DEBUG("Demo finished.");
}

void EnginePlayer::processFrame() {
    if (reload) {
        DemoSettings::loadDemoSettings("script.json");
        if (!load()) {
            return;
        }
        setLoggerPrintState("RUN");
        reload = false;

        setLoggerTimer(timer);
        timer.start();
        if (Settings::gui.startPosition > 0.0) {
            LOG_INFO("Rewinding demo to position: %.2f", Settings::gui.startPosition);
            timer.setTimeInSeconds(Settings::gui.startPosition);
        }
        updateEndTime();
    }

    previousTime = timer.getTimeInMilliseconds();
    timer.update();

    if (timer.isPause()) {
        if (timer.getTimeInMilliseconds() != previousTime) {
            forceRedraw();
        }
        SystemTime::sleepInMillis(Settings::gui.editor ? 10 : 100);
        if (!redraw) {
            SystemTime::sleepInMillis(10);
            if (!Settings::gui.editor) {
                return;
            }
        }
    }

    mainScreenDraw();

    fps.update();
    SystemTime::sleepInMillis(static_cast<uint64_t>(fps.getTargetFpsSleepInMillis()));

    int seconds = static_cast<int>(timer.getTimeInSeconds());
    if (seconds != elapsedSeconds) {
        elapsedSeconds = seconds;
    }
}

void EnginePlayer::mainScreenDraw() {
    if (!timer.isPause() || redraw) {
        if (redraw) {
            redraw = false;
            LOG_TRACE("Redraw forced");
        }
        setLoggerPrintState("RENDER");
        if (drawFunction) {
            drawFunction();
        }
        setLoggerPrintState("RUN");
    }
}

bool EnginePlayer::exit() {
    return true;
}
