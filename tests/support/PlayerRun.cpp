#include "support/PlayerRun.h"

#include "EnginePlayer.h"
#include "Settings.h"
#include "graphics/Fbo.h"
#include "io/File.h"
#include "script/ScriptEngine.h"
#include "script/ScriptEngineDuktape.h"
#include "sync/Sync.h"
#include "ui/Input.h"

namespace test {

namespace {

// Without a Demo.js of the test's own: a demo that declares nothing and draws nothing.
const char* const EMPTY_DEMO = "Demo.prototype.postInit = function() {};\nDemo.prototype.run = function() {};\n";

}  // namespace

PlayerRun::PlayerRun() {
    previousProjectPath = File::getProjectPath();
    dir.write("data/script.json", R"({"length": 0})");
    dir.write("data/Demo.js", EMPTY_DEMO);
}

PlayerRun::~PlayerRun() {
    EnginePlayer& engine = player();
    if (started) {
        engine.setDrawFunction(nullptr);
        engine.exit();
    }
    engine.getInput()->setUserExit(false);
    File::setProjectPath(previousProjectPath.empty() ? "data" : previousProjectPath);
}

void PlayerRun::write(const std::string& name, const std::string& content) const {
    dir.write("data/" + name, content);
}

void PlayerRun::addNative(const char* name, duk_c_function function, duk_idx_t argumentCount) {
    natives.push_back({name, function, argumentCount});
}

EnginePlayer& PlayerRun::player() const {
    return EnginePlayer::getInstance();
}

bool PlayerRun::start(unsigned windowWidth, unsigned windowHeight) {
    File::setProjectPath(dir.file("data"));
    Settings::window.fullscreen = false;
    Settings::showMenu = false;
    Settings::window.width = windowWidth;
    Settings::window.height = windowHeight;
    EnginePlayer& engine = player();
    engine.getInput()->setUserExit(false);
    engine.forceReload();
    // As the entry point does: the script engine comes up before the player.
    if (!ScriptEngine::getInstance().init()) {
        return false;
    }
    for (const Native& native : natives) {
        ScriptEngineDuktape::getInstance().registerFunction(native.name, native.function, native.argumentCount);
    }
    started = engine.init();
    if (!started) {
        return false;
    }
    // The first frame loads the demo; the timer then stops so frames render at chosen times.
    engine.processFrame();
    engine.getTimer()->pause(true);
    return true;
}

void PlayerRun::renderAt(double seconds, const std::function<void()>& draw) {
    EnginePlayer& engine = player();
    Timer* timer = engine.getTimer();
    timer->pause(true);
    timer->setTimeInSeconds(seconds);
    timer->update();
    // As in the frame loop: the sync row follows the timer before anything is drawn.
    engine.getSync()->update();
    if (draw) {
        engine.setDrawFunction(draw);
    } else {
        engine.setDrawFunction([&engine]() { engine.drawDemo(); });
    }
    engine.forceRedraw();
    engine.mainScreenDraw();
}

RgbaImage PlayerRun::canvas() const {
    Fbo* fbo = player().getMainOutputFbo();
    return fbo != nullptr ? readTexture(fbo->getColorTexture()) : RgbaImage();
}

RgbaImage PlayerRun::window() const {
    const WindowSettings& window = Settings::window;
    return readFramebuffer(0, 0, static_cast<int>(window.width), static_cast<int>(window.height));
}

}  // namespace test
