// Work that never ends is named: a script past the limit ends the process with what it was
// doing; other work is reported once and goes on; work within the limit says nothing.

#include "Logger.h"
#include "Settings.h"
#include "io/File.h"
#include "support/TestSupport.h"
#include "time/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Replaces the function that would end the process with one that records the message, so the tests
// can look at an ending and go on. The watchdog calls it while the test's own thread is still
// inside its work, hence the mutex around the list.
class WatchdogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Watchdog::getInstance().setEndFunction([this](const std::string& message) {
            std::lock_guard<std::mutex> lock(mutex);
            ended.push_back(message);
        });
    }
    void TearDown() override {
        // The watchdog is one instance shared by the whole process, and the end function points
        // into this fixture. It is stopped first and then loses the functions, before the fixture
        // is destroyed.
        Watchdog::getInstance().stop();
        Watchdog::getInstance().setEndFunction(nullptr);
        Watchdog::getInstance().setQuitCheck(nullptr);
    }
    std::vector<std::string> endings() {
        // Returns a copy made under the lock, so callers can compare it while the watchdog may
        // still be adding to the list.
        std::lock_guard<std::mutex> lock(mutex);
        return ended;
    }
    // Stands for work that shows no sign of progress: the calling thread just sleeps.
    static void busy(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

    test::SettingsGuard settings;
    std::mutex mutex;
    std::vector<std::string> ended;
};

TEST_F(WatchdogTest, AnEndlessScriptEndsTheProcessNamingWhatItWasDoing) {
    Watchdog::getInstance().start(0.2);
    std::string log = test::captureOutput([this]() {
        // The scopes nest, and the message lists them from the outside in, joined by ' > '. The
        // inner one ends the process although the outer one is only to be reported.
        Watchdog::Scope frame("frame at demo time 1.0 s", Watchdog::REPORTS_ONLY);
        Watchdog::Scope script("script 'data/Demo.js', call 'Effect.init(\"Demo\")'", Watchdog::ENDS_PROCESS);
        // Three times the limit of 0.2 s, which leaves room for a watchdog that wakes late.
        busy(600);
    });
    std::vector<std::string> endings = this->endings();
    ASSERT_EQ(endings.size(), 1u) << log;
    // rfind with position 0 finds the text at the very start or not at all, so this tests the
    // beginning and leaves open what the message says after it.
    EXPECT_EQ(endings[0].rfind("Still running after 0.2 s: frame at demo time 1.0 s > script 'data/Demo.js', call 'Effect.init(\"Demo\")'.", 0),
              0u)
        << endings[0];
    EXPECT_NE(log.find("ERROR:\n" + endings[0]), std::string::npos) << log;
}

// A script holding the main thread keeps the window's events unread: the watchdog asks the
// quit check instead, only for a script, and a quit asked for ends the process long before the
// limit.
TEST_F(WatchdogTest, AQuitAskedForWhileAScriptRunsEndsTheProcessNamingTheScript) {
    // Both are atomic because the quit check runs while this thread is busy, so they are shared
    // between two threads.
    std::atomic<int> asked{0};
    std::atomic<bool> quitWanted{false};
    Watchdog::getInstance().setQuitCheck([&]() {
        asked++;
        return quitWanted.load();
    });
    // A limit of ten minutes is out of the test's reach, so an ending can come from the quit check
    // alone.
    Watchdog::getInstance().start(600.0);
    // Until something ended the process, or for at most half a minute.
    auto busyUntilEnded = [this](int milliseconds) {
        for (int waited = 0; waited < milliseconds && endings().empty(); waited += 10) {
            busy(10);
        }
    };
    std::string log = test::captureOutput([&]() {
        {
            Watchdog::Scope shader("shader 'slow.fs'", Watchdog::REPORTS_ONLY);
            // Outlasts the delay before the check is asked by 600 ms, so a count of zero means
            // that a scope which only reports is not asked about, not that it was too early.
            busy(static_cast<int>(Watchdog::QUIT_CHECK_AFTER_MILLIS) + 600);
        }
        EXPECT_EQ(asked.load(), 0) << "asked while no script ran";
        {
            Watchdog::Scope script("script 'data/Demo.js', call 'Effect.run(\"Demo\")'", Watchdog::ENDS_PROCESS);
            // Polls instead of sleeping for a fixed time: quick as a rule, yet with up to 30 s for
            // a slow machine.
            for (int waited = 0; waited < 30000 && asked.load() == 0; waited += 10) {
                busy(10);
            }
            EXPECT_GT(asked.load(), 0);
            // By now the check has been asked and has answered no, which must not end anything.
            EXPECT_TRUE(endings().empty()) << "nobody asked to quit";
            quitWanted = true;
            busyUntilEnded(30000);
        }
    });
    std::vector<std::string> endings = this->endings();
    ASSERT_FALSE(endings.empty()) << log;
    EXPECT_EQ(endings[0], "Asked to quit while still running: script 'data/Demo.js', call 'Effect.run(\"Demo\")'. "
                          "A script cannot be interrupted: ending the program.");
    EXPECT_NE(log.find("ERROR:\n" + endings[0]), std::string::npos) << log;
}

TEST_F(WatchdogTest, SlowWorkThatIsNoScriptIsReportedOnceAndGoesOn) {
    // The work lasts five times this limit, so a watchdog that repeated its report at each limit
    // would log more than one error.
    Watchdog::getInstance().start(0.1);
    std::string log = test::captureOutput([]() {
        Watchdog::Scope shader("shader 'slow.fs'", Watchdog::REPORTS_ONLY);
        busy(500);
    });
    EXPECT_TRUE(endings().empty());
    EXPECT_EQ(test::logHeaders(log, "ERROR").size(), 1u) << log;
    EXPECT_NE(log.find("Still running after 0.1 s: shader 'slow.fs'"), std::string::npos) << log;
}

TEST_F(WatchdogTest, WorkWithinTheLimitAndAnOffWatchdogSayNothing) {
    // Zero and negative limits switch the watchdog off.
    for (double limit : {2.0, 0.0, -1.0}) {
        Watchdog::getInstance().start(limit);
        EXPECT_EQ(Watchdog::getInstance().isWatching(), limit > 0.0);
        std::string log = test::captureOutput([limit]() {
            for (int i = 0; i < 20; i++) {
                Watchdog::Scope script("script call 'Effect.run(\"Demo\")'", Watchdog::ENDS_PROCESS);
                // With the limit of 2 s, the twenty scopes take about 200 ms together. The
                // watchdog that is off has nothing to measure, so 1 ms will do.
                busy(limit > 0.0 ? 10 : 1);
            }
        });
        EXPECT_TRUE(endings().empty()) << limit;
        EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << limit << log;
        Watchdog::getInstance().stop();
    }
}

TEST_F(WatchdogTest, ReadingFilesIsProgressOfTheReadingThreadOnly) {
    test::TempDir dir;
    File asset(dir.write("asset.png", "bytes of a picture"));
    Watchdog::getInstance().start(0.3);

    // An init that loads a file every 100 ms for a whole second: loading, not a hang.
    std::string log = test::captureOutput([&asset]() {
        Watchdog::Scope frame("frame at demo time 0.00 s", Watchdog::REPORTS_ONLY);
        Watchdog::Scope script("script 'data/Demo.js', call 'Effect.init(\"Demo\")'", Watchdog::ENDS_PROCESS);
        // The script runs for more than three times the limit, but each load comes about 100 ms
        // after the last one and starts the count again.
        for (int i = 0; i < 10; i++) {
            busy(100);
            ASSERT_TRUE(asset.loadRaw());
        }
    });
    EXPECT_TRUE(endings().empty()) << log;
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;

    // Files read by another thread do not keep this thread's endless loop alive.
    log = test::captureOutput([&asset]() {
        Watchdog::Scope script("script 'data/Demo.js', call 'Effect.init(\"Demo\")'", Watchdog::ENDS_PROCESS);
        std::thread reader([&asset]() {
            // The 16 loads at 50 ms spread over the same 800 ms the script is busy, so the limit
            // runs out in spite of steady reading.
            for (int i = 0; i < 16; i++) {
                busy(50);
                asset.loadRaw();
            }
        });
        busy(800);
        reader.join();
    });
    // The list is not cleared between the parts of this test: none so far, one here and two at the
    // end.
    EXPECT_EQ(endings().size(), 1u) << log;

    // Stopping the loads lets the limit run out again.
    log = test::captureOutput([&asset]() {
        Watchdog::Scope script("script 'data/Demo.js', call 'Effect.run(\"Demo\")'", Watchdog::ENDS_PROCESS);
        ASSERT_TRUE(asset.loadRaw());
        // The load just before counts as progress once; the 700 ms after it are more than twice
        // the limit.
        busy(700);
    });
    EXPECT_EQ(endings().size(), 2u) << log;
}

TEST(WatchdogSettingTest, TheLimitIsTenSecondsInToolModeAndTheLongerPlayingLimitOtherwise) {
    test::SettingsGuard settings;
    struct Case {
        bool tool;
        double watchdogSeconds;
        double playingWatchdogSeconds;
        // What the two functions must give for the row: the limit in force and the name of the
        // setting it is blamed on. With watchdogSeconds at -1 the mode decides, 10 s for the tool
        // and the playing limit otherwise; a 3 or a 0 there wins in either mode.
        double limit;
        const char* setting;
    };
    const Case cases[] = {
        {false, -1.0, 60.0, 60.0, "gui.playingWatchdogSeconds"},
        {false, -1.0, 0.0, 0.0, "gui.playingWatchdogSeconds"},
        {true, -1.0, 60.0, 10.0, "gui.watchdogSeconds"},
        {true, 3.0, 60.0, 3.0, "gui.watchdogSeconds"},
        {false, 3.0, 60.0, 3.0, "gui.watchdogSeconds"},
        {true, 0.0, 60.0, 0.0, "gui.watchdogSeconds"},
    };
    // Has to come before the loop, which overwrites the setting.
    EXPECT_EQ(Settings::gui.playingWatchdogSeconds, 60.0) << "the default";
    for (const Case& c : cases) {
        Settings::gui.tool = c.tool;
        Settings::gui.watchdogSeconds = c.watchdogSeconds;
        Settings::gui.playingWatchdogSeconds = c.playingWatchdogSeconds;
        EXPECT_EQ(Settings::gui.effectiveWatchdogSeconds(), c.limit) << c.tool << " " << c.watchdogSeconds;
        EXPECT_STREQ(Settings::gui.effectiveWatchdogSetting(), c.setting) << c.tool << " " << c.watchdogSeconds;
    }
}

}  // namespace
