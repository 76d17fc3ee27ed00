/*
 * Runs a SyncRocket in tool mode against a fake editor listening on a local port and checks what
 * crosses the socket in both directions. The test plays both ends in turn: it sends editor
 * commands, runs frames in which the demo reads them, then looks at values, timer, log, files or
 * what the demo sent back. A connection goes through init, accept and greet, after which the demo
 * asks for its tracks by name and reports its row. The position of a name among those requests is
 * the index that later key commands use.
 */
#include "Settings.h"
#include "support/FakeRocketEditor.h"
#include "support/ProjectFolder.h"
#include "support/TestSupport.h"
#include "sync/SyncRocket.h"
#include "time/Timer.h"

#include "support/SyncTrackBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using test::trackBytes;

// The demo side runs in the test's thread, frame by frame; the fake editor answers in between.
class SyncRocketEditorTest : public ::testing::Test {
protected:
    // The timer reads `now` through the lambda, so demo time moves only when a test raises `now`
    // or the editor sets a row.
    SyncRocketEditorTest() : timer([this] { return now; }) {
        Settings::logger.logLevel = 0;
        Settings::gui.tool = true;
        Settings::gui.gnuRocketHost = "127.0.0.1";
        Settings::gui.gnuRocketPort = editor.port();
        // Writing a file creates the sync directory with it; without that directory init returns
        // false and no test here could start.
        project.write("data/sync/placeholder", "");
        timer.start();
    }
    ~SyncRocketEditorTest() override { sync.exit(); }

    // The timer goes first: sync.update takes its row from the timer, so the other order would
    // leave the row one frame behind.
    void frame() {
        timer.update();
        sync.update();
    }

    // Frames until the condition holds; false after five seconds of waiting.
    bool framesUntil(const std::function<bool()>& condition) {
        // The deadline uses the real clock because `now` stands still while frames run. The
        // condition is tested before the first frame, so one that already holds costs no frame.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Frames until the demo has sent something the editor can read.
    bool framesUntilEditorHasInput() {
        return framesUntil([this] { return editor.hasInput(1); });
    }

    // init in tool mode with the editor taking the connection and greeting.
    void connectToEditor(const std::vector<std::string>& tracksBeforeGreeting = {}) {
        // The names are created before the greeting, so they are requested in the order given:
        // with {"fade", "other"}, sendSetKey(0, ...) edits "fade" and sendSetKey(1, ...) edits
        // "other". It returns void because the ASSERT macros do not compile in a function that
        // returns a value.
        ASSERT_TRUE(sync.init(&timer));
        ASSERT_TRUE(sync.isRocketEditor());
        for (const std::string& name : tracksBeforeGreeting) {
            sync.getSyncTrack(name.c_str());
        }
        ASSERT_TRUE(editor.accept());
        ASSERT_TRUE(editor.greet());
        ASSERT_TRUE(framesUntilEditorHasInput());
        for (const std::string& name : tracksBeforeGreeting) {
            ASSERT_EQ(editor.readTrackRequest(), name);
        }
        // Row 0 comes last, as `now` has not moved since the timer started. With the requests and
        // this row consumed, a later hasInput sees only what the demo sends from here on.
        ASSERT_EQ(editor.readRow(), 0);
    }

    static std::string stopCapture() { return testing::internal::GetCapturedStdout(); }

    // Members are destroyed from the bottom up: `sync` goes before the timer it was given and
    // before the editor it talks to, and the settings guard, built before the constructor changes
    // any setting, goes last.
    test::SettingsGuard settings;
    test::ProjectFolder project;
    test::FakeRocketEditor editor;
    // Milliseconds. The timer starts at 1000, so that reading is time 0 of the demo.
    uint64_t now = 1000;
    Timer timer;
    SyncRocket sync;
};

TEST_F(SyncRocketEditorTest, AfterTheGreetingTracksAreRequestedInCreationOrder) {
    // The file puts the name "zeta" on the list although the test has not asked for it yet. Its
    // key value 9 must not show up: in tool mode the editor supplies the keys.
    project.write("data/sync/sync_zeta.track", trackBytes({{0, 9.0f, SyncInterpolation::STEP}}));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(sync.init(&timer));
    std::string log = stopCapture();
    // The message is logged by init itself, before the editor has accepted or greeted, so it tells
    // of the socket and not of a finished greeting.
    EXPECT_NE(log.find("Connected to GNU Rocket. server:'127.0.0.1:" + std::to_string(editor.port()) + "'"),
              std::string::npos)
        << log;
    sync.getSyncTrack("alpha");
    ASSERT_TRUE(editor.accept());
    ASSERT_TRUE(editor.greet());
    ASSERT_TRUE(framesUntilEditorHasInput());
    EXPECT_EQ(editor.readTrackRequest(), "zeta");
    EXPECT_EQ(editor.readTrackRequest(), "alpha");
    EXPECT_EQ(editor.readRow(), 0) << "the demo plays: its row goes to the editor";
    // On a greeted connection a new track is requested from within getSyncTrack; no frame runs
    // between this call and the read below.
    sync.getSyncTrack("mid");
    EXPECT_EQ(editor.readTrackRequest(), "mid");
    EXPECT_TRUE(sync.getSyncTrack("zeta")->getKeys().empty()) << "the editor, not the file, supplies the keys";
    // The row is still 0 and was sent already, and no track is asked for twice, so nothing may
    // follow.
    EXPECT_FALSE(editor.hasInput(20));
}

TEST_F(SyncRocketEditorTest, KeyEditsAreSeenByTheNextLookups) {
    connectToEditor({"fade", "other"});
    // The arguments are track index, row, value and interpolation, where 0 is step and 1 is
    // linear. Row 20 lies halfway between the keys at 16 and 24, so "fade" reads (20 - 16) / 8 =
    // 0.5.
    editor.sendSetKey(0, 16, 0.0f, 1);
    editor.sendSetKey(0, 24, 1.0f, 0);
    editor.sendSetKey(1, 0, -3.5f, 0);
    editor.sendSetRow(20);
    // Commands are applied in the order sent, so once the key of "other" is visible both keys of
    // "fade" are in place too.
    ASSERT_TRUE(framesUntil([&] { return sync.getVariableCurrentValue("other") == -3.5; }));
    // One more frame, so that the row sent last is taken up before it is checked.
    frame();
    EXPECT_DOUBLE_EQ(std::floor(sync.getRow()), 20.0);
    EXPECT_NEAR(sync.getVariableCurrentValue("fade"), 0.5, 0.01);

    editor.sendSetKey(0, 16, 0.5f, 0);  // replaces the key at row 16
    ASSERT_TRUE(framesUntil([&] { return sync.getVariableCurrentValue("fade") == 0.5; }));
    // Row 20 now lies before the only key left, the one at row 24, and a row outside the keys
    // takes the nearest key's value, 1.0.
    editor.sendDeleteKey(0, 16);
    ASSERT_TRUE(framesUntil([&] { return sync.getVariableCurrentValue("fade") == 1.0; }));
    ASSERT_EQ(sync.getSyncTrack("fade")->getKeys().size(), 1u);
}

TEST_F(SyncRocketEditorTest, ARowFromTheEditorMovesTheTimerAndIsNotSentBack) {
    // 128 beats per minute: row 40 at 8 rows per beat is beat 5, 2343.75 ms, between whole
    // milliseconds of the timer.
    timer.setBeatsPerMinute(128.0);
    connectToEditor({"fade"});
    editor.sendSetRow(40);
    ASSERT_TRUE(framesUntil([&] { return std::abs(timer.getTimeInBeats() - 5.0) < 0.01; }));
    EXPECT_NEAR(timer.getTimeInBeats(), 5.0, 0.001 * 128.0 / 60.0) << "within the timer's millisecond";
    frame();
    // The time must be rounded up to hit the row: 2344 ms is row 40.004, while 2343 ms is row
    // 39.987 and would count as 39.
    EXPECT_DOUBLE_EQ(std::floor(sync.getRow()), 40.0);
    // An echo of the row would compete with the editor while its user scrubs, so only rows the
    // demo reaches by playing are sent.
    EXPECT_FALSE(editor.hasInput(20)) << "the editor set row 40 itself";

    // From 2344 ms this leads to 2404 ms, which is row 41.03: one row further, so exactly row 41
    // goes out.
    now += 60;  // one row lasts 58.6 ms
    frame();
    EXPECT_EQ(editor.readRow(), 41);

    // Scrubbing back to 0 starts the timer over.
    editor.sendSetRow(0);
    ASSERT_TRUE(framesUntil([&] { return timer.getTimeInMilliseconds() == 0; }));
}

TEST_F(SyncRocketEditorTest, TheEditorPausesAndResumesTheDemo) {
    connectToEditor();
    editor.sendPause(true);
    ASSERT_TRUE(framesUntil([&] { return timer.isPause(); }));
    // The comparison below is exact: a paused timer must ignore the whole second added to `now`,
    // not just slow down.
    double row = sync.getRow();
    now += 1000;
    frame();
    EXPECT_EQ(sync.getRow(), row);
    EXPECT_FALSE(editor.hasInput(20)) << "no rows go out while paused";

    editor.sendPause(false);
    ASSERT_TRUE(framesUntil([&] { return !timer.isPause(); }));
    now += 1000;
    frame();
    EXPECT_GT(sync.getRow(), row);
    EXPECT_GT(editor.readRow(), 0);
}

TEST_F(SyncRocketEditorTest, SavingWritesEveryTrackFileAndExitSavesAgain) {
    connectToEditor({"a", "b"});
    // The keys are sent with the later row first; the saved file must hold them sorted by row.
    editor.sendSetKey(0, 24, 1.0f, 0);
    editor.sendSetKey(0, 16, 0.0f, 1);
    editor.sendSave();
    testing::internal::CaptureStdout();
    // No track file existed before, so the appearance of this one shows that the save command was
    // carried out.
    ASSERT_TRUE(framesUntil([&] { return test::fileExists("data/sync/sync_b.track"); }));
    std::string log = stopCapture();
    EXPECT_NE(log.find("Saved GNU Rocket tracks in 'data/sync/sync'"), std::string::npos) << log;
    EXPECT_EQ(test::readFile("data/sync/sync_a.track"),
              trackBytes({{16, 0.0f, SyncInterpolation::LINEAR}, {24, 1.0f, SyncInterpolation::STEP}}));
    // A track without keys is still written, as a file holding only a key count of zero.
    EXPECT_EQ(test::readFile("data/sync/sync_b.track"), trackBytes({}));

    // No save command follows this key, so it can reach the file only through the save that exit
    // does. Interpolation 3 is ramp.
    editor.sendSetKey(1, 3, 2.5f, 3);
    ASSERT_TRUE(framesUntil([&] { return !sync.getSyncTrack("b")->getKeys().empty(); }));
    EXPECT_TRUE(sync.exit());
    EXPECT_FALSE(sync.isRocketEditor());
    EXPECT_EQ(test::readFile("data/sync/sync_b.track"), trackBytes({{3, 2.5f, SyncInterpolation::RAMP}}));
}

TEST_F(SyncRocketEditorTest, ALostConnectionIsReportedAndRetriedOnce) {
    connectToEditor({"a", "b"});
    editor.sendSetKey(1, 0, 4.0f, 0);
    ASSERT_TRUE(framesUntil([&] { return sync.getVariableCurrentValue("b") == 4.0; }));

    testing::internal::CaptureStdout();
    editor.closeClient();
    // The condition is the editor accepting again: frames run until the demo has noticed the
    // closed socket and its retry has reached the listening port.
    bool lost = framesUntil([&] { return editor.accept(1); });
    std::string log = stopCapture();
    ASSERT_TRUE(lost) << log;
    EXPECT_NE(log.find("Lost socket connection to GNU Rocket"), std::string::npos) << log;
    EXPECT_NE(log.find("GNU Rocket connection ended: connection closed by the editor"), std::string::npos) << log;
    EXPECT_NE(log.find("Connected to GNU Rocket"), std::string::npos) << log;
    EXPECT_TRUE(sync.isRocketEditor());

    // The new connection asks for every track again; their old keys are gone.
    ASSERT_TRUE(editor.greet());
    ASSERT_TRUE(framesUntilEditorHasInput());
    EXPECT_EQ(editor.readTrackRequest(), "a");
    EXPECT_EQ(editor.readTrackRequest(), "b");
    EXPECT_EQ(sync.getVariableCurrentValue("b"), 0.0);
    // The tracks were requested in the same order as before, so index 1 is "b" on the new
    // connection as well.
    editor.sendSetKey(1, 0, 6.0f, 0);
    ASSERT_TRUE(framesUntil([&] { return sync.getVariableCurrentValue("b") == 6.0; }));

    // With the editor gone for good the one retry fails and the demo plays on with what it has.
    testing::internal::CaptureStdout();
    // Both calls happen before the next frame, so the retry meets a port where nobody listens. The
    // earlier loss does not use up this retry: each connection that is lost gets one.
    editor.stopListening();
    editor.closeClient();
    bool gone = framesUntil([&] { return !sync.isRocketEditor(); });
    // Ten more frames and a second of demo time give any further attempt the chance to show up in
    // the log.
    for (int i = 0; i < 10; i++) {
        now += 100;
        frame();
    }
    log = stopCapture();
    ASSERT_TRUE(gone) << log;
    EXPECT_NE(log.find("Lost socket connection to GNU Rocket"), std::string::npos) << log;
    EXPECT_NE(log.find("Could not connect to GNU Rocket"), std::string::npos) << log;
    // The search starts one character past the first hit, so it finds only a second message.
    EXPECT_EQ(log.find("Lost socket connection", log.find("Lost socket connection") + 1), std::string::npos) << log;
    // After the failed retry the keys last received from the editor stay in use.
    EXPECT_EQ(sync.getVariableCurrentValue("b"), 6.0);
}

TEST_F(SyncRocketEditorTest, BytesThatBreakTheProtocolEndTheConnectionCleanly) {
    using test::FakeRocketEditor;
    // `bytes` goes out raw after one valid command, and `reason` must appear in the log as the
    // cause of the ending.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // A command is one byte followed by little fixed fields: 0 sets a key (track, row, value,
    // interpolation byte, 14 bytes in all) and 1 deletes one (track, row). The last case stops
    // after 9 of the 14 bytes. Zero bytes are built with std::string(1, '\0') because a plain
    // literal would end at them.
    const Case cases[] = {
        {"unknown command", std::string(1, '\x09'), "unknown command 9"},
        {"a request only the demo sends", std::string(1, '\x02') + FakeRocketEditor::u32(1) + "a", "unknown command 2"},
        {"track index beyond the tracks", std::string(1, '\0') + FakeRocketEditor::u32(5) + FakeRocketEditor::u32(0) +
                                              FakeRocketEditor::u32(0) + std::string(1, '\0'),
         "track index 5 out of range (1 tracks)"},
        {"huge track index", std::string(1, '\1') + FakeRocketEditor::u32(0xffffffffu) + FakeRocketEditor::u32(0),
         "track index 4294967295 out of range"},
        {"interpolation 4", std::string(1, '\0') + FakeRocketEditor::u32(0) + FakeRocketEditor::u32(0) +
                                FakeRocketEditor::u32(0) + std::string(1, '\x04'),
         "interpolation 4 out of range"},
        {"command cut short", std::string(1, '\0') + FakeRocketEditor::u32(0) + FakeRocketEditor::u32(3),
         "connection closed by the editor in the middle of a command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own editor and its own demo side, so the retry left open by one case
        // cannot reach into the next. The fixture's `sync` is never started here.
        test::FakeRocketEditor badEditor;
        Settings::gui.gnuRocketPort = badEditor.port();
        SyncRocket victim;
        ASSERT_TRUE(victim.init(&timer));
        victim.getSyncTrack("a");
        ASSERT_TRUE(badEditor.accept());
        ASSERT_TRUE(badEditor.greet());
        // A valid key goes ahead of the bad bytes. "a" is the only track, hence index 0 here and
        // "(1 tracks)" in the expected reason.
        badEditor.sendSetKey(0, 0, 1.5f, 0);
        badEditor.send(c.bytes);
        badEditor.closeClient();
        testing::internal::CaptureStdout();
        // The demo gives up the connection and tries once more, which this editor takes.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool retried = false;
        // framesUntil would update the fixture's `sync`, so the loop drives `victim` itself.
        while (!retried && std::chrono::steady_clock::now() < deadline) {
            timer.update();
            victim.update();
            retried = badEditor.accept(1);
        }
        std::string log = stopCapture();
        EXPECT_TRUE(retried) << log;
        EXPECT_NE(log.find("Lost socket connection to GNU Rocket"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("GNU Rocket connection ended: ") + c.reason), std::string::npos) << log;
        // The retry is accepted but not greeted yet, so the keys of the ended connection are still
        // in place.
        EXPECT_EQ(victim.getVariableCurrentValue("a"), 1.5) << "commands before the bad one count";
        victim.exit();
    }
}

TEST_F(SyncRocketEditorTest, AServerThatIsNotAnEditorIsNotConnectedAndTracksComeFromFiles) {
    project.write("data/sync/sync_fade.track", trackBytes({{0, 2.0f, SyncInterpolation::STEP}}));
    ASSERT_TRUE(sync.init(&timer));
    EXPECT_TRUE(sync.getSyncTrack("fade")->getKeys().empty()) << "left for the editor while it may still greet";
    ASSERT_TRUE(editor.accept());
    // The connection itself succeeds; only the wrong greeting text tells the demo that this is no
    // editor.
    ASSERT_TRUE(editor.greet("hello, world"));
    testing::internal::CaptureStdout();
    bool dropped = framesUntil([&] { return !sync.isRocketEditor(); });
    std::string log = stopCapture();
    ASSERT_TRUE(dropped) << log;
    EXPECT_NE(log.find("Could not connect to GNU Rocket"), std::string::npos) << log;
    EXPECT_NE(log.find("did not answer with the GNU Rocket greeting"), std::string::npos) << log;
    EXPECT_EQ(log.find("Lost socket connection"), std::string::npos) << "no retry: " << log;
    // A connection that was never greeted does not count as lost, so it gets no retry, unlike one
    // that drops after the greeting.
    EXPECT_FALSE(editor.accept(50));
    // Once the editor is given up, the track that was left empty for it gets its keys from the
    // file.
    EXPECT_EQ(sync.getVariableCurrentValue("fade"), 2.0);
}

TEST_F(SyncRocketEditorTest, ExitingBeforeTheEditorGreetsLeavesTrackFilesAlone) {
    const std::string fade = trackBytes({{0, 2.0f, SyncInterpolation::STEP}});
    project.write("data/sync/sync_fade.track", fade);
    ASSERT_TRUE(sync.init(&timer));
    ASSERT_TRUE(sync.isRocketEditor());
    frame();
    // While the greeting is awaited the tracks hold no keys, so a save at this point would replace
    // the file with an empty track. Exit therefore saves only after a greeting.
    EXPECT_TRUE(sync.exit());
    EXPECT_EQ(test::readFile("data/sync/sync_fade.track"), fade);
}

}  // namespace
