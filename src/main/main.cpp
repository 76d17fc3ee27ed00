// The process entry point: settings, command line, then the player's init, run and exit.

#include "BuildInfo.h"
#include "CommandLine.h"
#include "EnginePlayer.h"
#include "Logger.h"
#include "Settings.h"
#include "io/File.h"
#include "script/ScriptEngine.h"
#include "base/SystemTime.h"
#include "ui/Window.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

namespace {

// Set once the player has shut down: an exit() before that comes from inside a library.
bool playerShutDown = false;

// Xlib ends the process with exit() when the display connection breaks (the X server went
// away). The static destructors would then shut SDL down over the broken connection and wait
// on it for ever, deaf to SIGTERM (SDL turns it into a quit event that nothing reads any more).
// Registered after the player's init, this runs before them and leaves at once.
void leaveAtOnceUnlessShutDown() {
    if (!playerShutDown) {
        LOG_ERROR("The engine was ended while it ran (was its display closed?); leaving at once");
        fflush(stdout);
        _exit(1);
    }
}

int runEngine(int argc, char** argv) {
    uint64_t startTime = SystemTime::getTimeInMillis();
    setLoggerMessageBoxFunction([](int level, const std::string& title, const std::string& message) {
        Window::showMessageBox(level, title.c_str(), message.c_str());
    });

    if (!ScriptEngine::getInstance().init()) {
        LOG_FATAL("Failed to initialize script engine");
        return 1;
    }

    // A settings file in the demo's data folder is the demo's; the one in the working folder (or
    // given with --settings-file) is the user's. The user's is read last, so it has the last
    // word, and it is the one the editor saves to.
    const std::string demoSettings = File::getProjectPath() + "settings.json";
    const std::string userSettings = "settings.json";
    auto loadIfPresent = [](const std::string& path, Settings::Source source) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error) || Settings::loadSettings(path, source)) {
            return true;
        }
        printf("Could not load settings %s\n", path.c_str());
        fflush(stdout);
        return false;
    };
    std::error_code error;
    if (!loadIfPresent(demoSettings, Settings::Source::DEMO) ||
        (!std::filesystem::equivalent(demoSettings, userSettings, error) && !loadIfPresent(userSettings, Settings::Source::USER))) {
        return 1;
    }

    CommandLine::parseCommandlineArguments(argc, argv);

    LOG_INFO("Program '%s' starting. Demo version %s (commit %s)", argv[0], ENGINE_VERSION, BUILD_COMMIT_ID);
    if (Settings::gui.profiler) {
        LOG_WARNING("The profiler is not built yet: --profiler and gui.profiler are accepted and ignored");
    }

    EnginePlayer& player = EnginePlayer::getInstance();
    if (!player.init()) {
        LOG_ERROR("Could not initialize player, exiting");
        return 1;
    }
    std::atexit(leaveAtOnceUnlessShutDown);
    LOG_DEBUG("Preloading time %u ms", static_cast<unsigned>(SystemTime::getTimeInMillis() - startTime));

    const ExportRequest* exportRequest = CommandLine::getExportRequest();
    if (exportRequest != nullptr) {
        player.setExportRequest(*exportRequest);
    }
    player.run();
    int exitCode = exportRequest != nullptr && !player.exportSucceeded() ? 1 : 0;
    setLoggerPrintState("EXIT");
    uint64_t exitStart = SystemTime::getTimeInMillis();
    if (!player.exit()) {
        LOG_WARNING("Could not exit player properly!");
    }
    playerShutDown = true;
    LOG_INFO("Demo exited. Exiting time %u ms", static_cast<unsigned>(SystemTime::getTimeInMillis() - exitStart));

    if (!Settings::gui.logFile.empty()) {
        fflush(stdout);
        fclose(stdout);
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    setLoggerPrintState("START");
    try {
        return runEngine(argc, argv);
    } catch (const std::invalid_argument& e) {
        LOG_ERROR("Invalid argument exception thrown! message:'%s'", e.what());
        throw;
    } catch (const std::length_error& e) {
        LOG_ERROR("Length error thrown! message:'%s'", e.what());
        throw;
    } catch (const std::out_of_range& e) {
        LOG_ERROR("Out of range exception thrown! message:'%s'", e.what());
        throw;
    } catch (const std::logic_error& e) {
        LOG_ERROR("Logic error thrown! message:'%s'", e.what());
        throw;
    } catch (const std::runtime_error& e) {
        LOG_ERROR("Runtime error thrown! message:'%s'", e.what());
        throw;
    } catch (...) {
        try {
            throw;
        } catch (const std::exception& e) {
            LOG_ERROR("Exception thrown! message:'%s'", e.what());
        } catch (...) {
            LOG_ERROR("Unknown exception thrown!");
        }
        throw;
    }
}
