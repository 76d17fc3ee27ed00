/*
 * Checks the logger by what it writes: a test sets the level filter, captures standard output,
 * logs through the macros and compares the text, where an entry is a header line followed by a
 * message line. Time comes from a timer or clock attached to the logger, driven here by a plain
 * number so that timestamps and the repeat filter give fixed results. Filter, print state, clock,
 * window and message box function are shared by the whole process. A test that attaches something
 * local must therefore detach it before returning, and tests of the fatal path run in a child
 * process.
 */
#include "Logger.h"
#include "Settings.h"
#include "support/TestSupport.h"
#include "time/Timer.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

namespace {

class LoggerTest : public ::testing::Test {
protected:
    // Level 0 lets the named levels through; a test about filtering raises it itself.
    void SetUp() override { Settings::logger.logLevel = 0; }
    void TearDown() override { setLoggerPrintState("N/A"); }

    test::SettingsGuard settings;
    // Milliseconds. The timer's lambda reads this member through the fixture, so a test moves time
    // by adding to it and then updating the timer.
    uint64_t now = 100'000;
    Timer timer{[this]() { return now; }};
};

TEST_F(LoggerTest, EntryIsAHeaderLineAndAMessageLine) {
    setLoggerPrintState("RUN");
    timer.start();
    // The clock goes from 100000 to 165250, which is 65250 ms after the start: one minute, 5
    // seconds and 250 ms, printed as [01:05.250].
    now += 65'250;
    timer.update();
    setLoggerTimer(timer);

    testing::internal::CaptureStdout();
    LOG_INFO("hello %d", 42);
    std::string output = testing::internal::GetCapturedStdout();

    // The match covers the whole output, so one extra character fails it. TestBody is the function
    // the test macro generates around this code.
    std::regex expected(R"(\[01:05\.250\] RUN [0-9a-f]+ LoggerTest\.cpp:TestBody\(\):\d+ INFO:\nhello 42\n)");
    EXPECT_TRUE(std::regex_match(output, expected)) << output;
}

TEST_F(LoggerTest, LevelFilterDropsLowerLevels) {
    Settings::logger.logLevel = 3;
    testing::internal::CaptureStdout();
    LOG_INFO("quiet");
    LOG_WARNING("loud");
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.find("quiet"), std::string::npos);
    EXPECT_NE(output.find("WARNING:\nloud\n"), std::string::npos);
}

// The log goes to its file; whoever started the engine from a terminal sees warnings and
// errors on standard error too, one line each, and nothing below a warning.
TEST_F(LoggerTest, WarningsAndWorseAreCopiedToStandardError) {
    Settings::logger.logLevel = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LOG_INFO("just information");
    LOG_WARNING("shader '%s' did not compile", "a.fs");
    LOG_ERROR("image not found");
    // Three lines of text: standard error gets the first and a count of the other two, so that an
    // entry stays one line there. The message's own "ERROR" follows the level's prefix.
    LOG_ERROR("ERROR JSON: {\n  \"start\": 0\n}");
    std::string errors = testing::internal::GetCapturedStderr();
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(errors, "WARNING: shader 'a.fs' did not compile\nERROR: image not found\n"
                      "ERROR: ERROR JSON: { [2 more line(s) in the log]\n");
    EXPECT_NE(output.find("INFO:\njust information\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ERROR:\nimage not found\n"), std::string::npos) << output;
}

TEST_F(LoggerTest, LongMessagesArePrintedWholeAndOneTrailingNewlineIsDropped) {
    // Long enough to show a cut if the text were formatted into a buffer of fixed size.
    std::string longText(5000, 'x');
    testing::internal::CaptureStdout();
    LOG_INFO("%s", longText.c_str());
    LOG_INFO("line\n");
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("\n" + longText + "\n"), std::string::npos);
    EXPECT_NE(output.find("INFO:\nline\n"), std::string::npos);
    EXPECT_EQ(output.find("line\n\n"), std::string::npos);
}

TEST_F(LoggerTest, RepeatsWithinTheGracePeriodArePrintedOnce) {
    timer.start();
    setLoggerTimer(timer);
    // Logs the same text twice, step milliseconds apart, and returns how many entries came out.
    // Resetting the duplicate state first keeps one call from affecting the next. The two entries
    // come from different source lines, so a repeat is recognised by its text even when the line
    // differs.
    auto countAfter = [&](uint64_t step) {
        resetLoggerDuplicateState();
        testing::internal::CaptureStdout();
        LOG_INFO("same");
        now += step;
        timer.update();
        LOG_INFO("same");
        return test::logHeaders(testing::internal::GetCapturedStdout()).size();
    };
    EXPECT_EQ(countAfter(500), 1u);
    EXPECT_EQ(countAfter(1000), 2u);

    // Moving the timer backwards lets the repeat through.
    resetLoggerDuplicateState();
    testing::internal::CaptureStdout();
    LOG_INFO("back");
    // The two calls above left the timer at 1.5 s, so the second entry is dated 1.5 s before the
    // first. A negative distance must not count as being within the grace period.
    timer.setTimeInSeconds(0.0);
    LOG_INFO("back");
    EXPECT_EQ(test::logHeaders(testing::internal::GetCapturedStdout()).size(), 2u);
}

// Without a time there is no distance between two entries to measure, so neither is taken for a
// repeat.
TEST_F(LoggerTest, RepeatsAreKeptBeforeATimerIsAttached) {
    testing::internal::CaptureStdout();
    LOG_INFO("same");
    LOG_INFO("same");
    EXPECT_EQ(test::logHeaders(testing::internal::GetCapturedStdout()).size(), 2u);
}

TEST_F(LoggerTest, UnknownLevelsAreNamedTrace) {
    // The filter must lie below -3, or the entry would be dropped before its level is named.
    Settings::logger.logLevel = -5;
    testing::internal::CaptureStdout();
    __debugPrintf("a.cpp", "f", 1, -3, "low");
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("a.cpp:f():1 TRACE:\nlow"), std::string::npos) << output;
}

TEST(LoggerPathTest, StripFilePathKeepsTheLastComponent) {
    EXPECT_STREQ(stripFilePath("src/main/Logger.cpp"), "Logger.cpp");
    EXPECT_STREQ(stripFilePath("C:\\src\\main\\Logger.cpp"), "Logger.cpp");
    EXPECT_STREQ(stripFilePath("Logger.cpp"), "Logger.cpp");
}

TEST_F(LoggerTest, OtherThreadsGetTheDemoTimeTheClocksOwnThreadReadLast) {
    std::thread::id owner = std::this_thread::get_id();
    std::atomic<bool> calledElsewhere{false};
    // The clock is set from this thread, which makes this thread its owner. It returns 61500 ms,
    // shown as [01:01.500].
    setLoggerClock([&]() -> uint64_t {
        if (std::this_thread::get_id() != owner) {
            calledElsewhere = true;
        }
        return 61'500;
    });
    testing::internal::CaptureStdout();
    // This entry makes the owner read the clock once; the other thread's entry reuses that time.
    LOG_INFO("main thread");
    std::thread other([]() { LOG_INFO("watcher thread"); });
    other.join();
    std::string output = testing::internal::GetCapturedStdout();
    // The clock refers to local variables and must be gone before they are.
    clearLoggerTimer();
    // The demo clock belongs to the main thread: another thread never calls it.
    EXPECT_FALSE(calledElsewhere.load());
    // First and last occurrence differ only if the time stands there at least twice; if it is
    // missing, both searches return npos and the check fails too.
    EXPECT_NE(output.find("[01:01.500]"), output.rfind("[01:01.500]")) << output;
}

TEST_F(LoggerTest, ManyThreadsNeverInterleaveEntries) {
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([t]() {
            for (int i = 0; i < 50; i++) {
                // Thread and entry number make each text unique, so no entry can be dropped as a
                // repeat and 4 x 50 = 200 must arrive.
                LOG_INFO("thread %d entry %d", t, i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::string output = testing::internal::GetCapturedStdout();
    std::istringstream in(output);
    std::string header;
    std::string message;
    int entries = 0;
    while (std::getline(in, header) && std::getline(in, message)) {
        ASSERT_EQ(header[0], '[') << header;
        ASSERT_EQ(message.rfind("thread ", 0), 0u) << message;
        entries++;
    }
    EXPECT_EQ(entries, 200);
}

// Does nothing but satisfy the interface; the title the logger sets is read back through the base
// class.
class RecordingWindow : public Window {
public:
    bool init() override { return true; }
    bool exit() override { return true; }
    bool open() override { return true; }
    bool close() override { return true; }
    void swapBuffers() override {}
    bool bindGraphicsContext() override { return true; }
    bool setFullscreen(bool) override { return true; }
    bool getFullscreen() override { return false; }
    void resize() override {}
};

TEST_F(LoggerTest, TheFirstWarningOrErrorBecomesTheWindowTitleCutTo128Characters) {
    RecordingWindow window;
    setLoggerWindow(&window);
    testing::internal::CaptureStdout();
    LOG_INFO("not a title");
    EXPECT_EQ(window.getTitle(), "");
    LOG_WARNING("short");
    EXPECT_EQ(window.getTitle(), "WARNING: short");
    // What follows the cause is usually caused by it: the title keeps the cause.
    LOG_ERROR("follow-up");
    EXPECT_EQ(window.getTitle(), "WARNING: short");
    releaseLoggerTitle();
    LOG_ERROR("%s", std::string(300, 'e').c_str());
    // "ERROR: " takes 7 characters, which leaves 121 of the 300 for the text: 128 together.
    EXPECT_EQ(window.getTitle(), "ERROR: " + std::string(121, 'e'));
    // Taken by someone who described the cause better: nothing the logger sees replaces it.
    releaseLoggerTitle();
    takeLoggerTitle();
    LOG_ERROR("later");
    EXPECT_EQ(window.getTitle(), "ERROR: " + std::string(121, 'e'));
    testing::internal::GetCapturedStdout();
    // The window is a local variable, so the logger must let go of it here.
    setLoggerWindow(nullptr);
}

// The statement runs in a child process, so neither the exit nor the replaced box function reaches
// the other tests. The box writes to standard error because that is the stream the pattern is
// matched against.
TEST_F(LoggerTest, FatalShowsTheFailureBoxAndExitsWithOne) {
    EXPECT_EXIT(
        {
            setLoggerMessageBoxFunction([](int level, const std::string& title, const std::string& message) {
                fprintf(stderr, "box %d %s %s\n", level, title.c_str(), message.c_str());
            });
            LOG_FATAL("broken %s", "beyond repair");
        },
        ::testing::ExitedWithCode(1), "box 5 Failure broken beyond repair");
}

// Fatal is level 5, so a filter of 6 drops it together with its exit: the process has to survive
// to reach the check.
TEST_F(LoggerTest, FatalIsDroppedWhenTheLevelFilterIsAboveIt) {
    Settings::logger.logLevel = 6;
    testing::internal::CaptureStdout();
    LOG_FATAL("ignored");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The empty pattern accepts whatever stands on standard error; what counts is that the process
// ends, and with code 1.
TEST_F(LoggerTest, AFailedMessageBoxDoesNotHangTheFatalPath) {
    // The box reports its own failure through the logger while the fatal entry is in progress.
    EXPECT_EXIT(
        {
            setLoggerMessageBoxFunction([](int, const std::string&, const std::string&) { LOG_WARNING("Could not show message box, error: none"); });
            LOG_FATAL("fatal");
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
