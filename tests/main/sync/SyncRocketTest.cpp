/*
 * Checks SyncRocket as it plays without an editor: where its tracks come from, how the timer's
 * position becomes a row, and what saving and exiting do to the files. Tests put files into a
 * temporary project and then call init, which reads the XML project if it is usable and the single
 * track files otherwise. Values are looked up for the row that the last update took from the
 * timer. Asking for a value may add a track, so the order of lookups within a test matters.
 */
#include "Settings.h"
#include "io/File.h"
#include "support/FakeRocketEditor.h"
#include "support/ProjectFolder.h"
#include "support/TestSupport.h"
#include "sync/SyncRocket.h"
#include "time/Timer.h"

#include "support/SyncTrackBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using test::trackBytes;

// Two keys, 0 at row 16 rising linearly to 1 at row 24, so row 20 reads 0.5. The file takes 4 + 2
// * 9 = 22 bytes.
const std::string FADE_TRACK = trackBytes({{16, 0.0f, SyncInterpolation::LINEAR}, {24, 1.0f, SyncInterpolation::STEP}});

class SyncRocketTest : public ::testing::Test {
protected:
    // At 60 beats per minute a second is a beat, and at the default 8 rows per beat n seconds are
    // row 8n.
    SyncRocketTest() : timer([this] { return now; }) {
        Settings::logger.logLevel = 0;
        timer.setBeatsPerMinute(60.0);
        timer.start();
    }
    // This also runs after tests that called exit themselves or whose init failed, so exit must
    // bear both.
    ~SyncRocketTest() override { sync.exit(); }

    // Runs `action` and returns what it logged.
    static std::string logOf(const std::function<void()>& action) {
        // Googletest allows one stdout capture at a time, so `action` must not start another. An
        // ASSERT that fails inside it leaves only the lambda, and the log is still returned.
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }

    // The search goes on one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    static int count(const std::string& text, const std::string& word) {
        int n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            n++;
        }
        return n;
    }

    // `sync` is declared last and so destroyed first, while the timer that init gave it still
    // exists.
    test::SettingsGuard settings;
    test::ProjectFolder project;
    uint64_t now = 1000;
    Timer timer;
    SyncRocket sync;
};

TEST_F(SyncRocketTest, ValuesAreThoseOfTheRowFromTheTimer) {
    project.write("data/sync/sync_fade.track", FADE_TRACK);
    ASSERT_TRUE(sync.init(&timer));
    timer.setTimeInSeconds(2.5);  // 2.5 beats at 60 beats per minute
    sync.update();
    // 2.5 beats * 8 rows = row 20, halfway between the keys at 16 and 24.
    EXPECT_DOUBLE_EQ(sync.getRow(), 20.0);
    EXPECT_DOUBLE_EQ(sync.getVariableCurrentValue("fade"), 0.5);
    Sync& asInterface = sync;
    EXPECT_TRUE(asInterface.containsVariable("fade"));
    EXPECT_DOUBLE_EQ(asInterface.getVariableCurrentValue("fade"), 0.5);

    // Lookups within a frame see the row of the last update, not the timer as it moves.
    timer.setTimeInSeconds(3.0);
    // The timer now stands at row 24, where the track reads 1.0; the old 0.5 shows that no lookup
    // asks the timer.
    EXPECT_DOUBLE_EQ(sync.getSyncTrackCurrentValue(sync.getSyncTrack("fade")), 0.5);
    sync.setRowsPerBeat(4.0);
    sync.update();
    // 3 beats * 4 rows = row 12, which lies before the first key and so takes that key's value,
    // 0.0.
    EXPECT_DOUBLE_EQ(sync.getRow(), 12.0);
    EXPECT_DOUBLE_EQ(sync.getVariableCurrentValue("fade"), 0.0);
}

TEST_F(SyncRocketTest, TheXmlProjectIsReadInsteadOfTrackFilesWithKeysSortedByRow) {
    // The project lists row 24 before row 16, has a key with an interpolation that does not exist
    // on its seventh line, and names a track without keys.
    project.write("data/sync/sync.rocket",
                  "<?xml version=\"1.0\"?>\n"
                  "<sync rows=\"10000\">\n"
                  "  <tracks>\n"
                  "    <track name=\"fade\" folded=\"0\">\n"
                  "      <key row=\"24\" value=\"1\" interpolation=\"0\"/>\n"
                  "      <key row=\"16\" value=\"0\" interpolation=\"1\"/>\n"
                  "      <key row=\"40\" value=\"7\" interpolation=\"9\"/>\n"
                  "    </track>\n"
                  "    <track name=\"empty\"/>\n"
                  "  </tracks>\n"
                  "</sync>\n");
    project.write("data/sync/sync_other.track", FADE_TRACK);
    // This name is also in the XML, but without keys; the file's value 5 shows below which of the
    // two sources was used.
    project.write("data/sync/sync_empty.track", trackBytes({{0, 5.0f, SyncInterpolation::STEP}}));
    std::string log = logOf([&] { ASSERT_TRUE(sync.init(&timer)); });
    // Only "fade" counts: the track element without keys is left out of the number.
    EXPECT_NE(log.find("Loaded GNU Rocket file. file:'data/sync/sync.rocket', tracks:1"), std::string::npos) << log;
    EXPECT_NE(log.find("Interpolation 9 out of range (0 to 3) in 'data/sync/sync.rocket' line 7"), std::string::npos) << log;
    EXPECT_EQ(log.find("Loaded GNU Rocket tracks."), std::string::npos) << log;
    EXPECT_TRUE(sync.isRocketXmlLoaded());

    timer.setTimeInSeconds(2.5);
    sync.update();
    EXPECT_DOUBLE_EQ(sync.getVariableCurrentValue("fade"), 0.5) << "keys given out of order are sorted";
    // These checks must come before the value lookups below, since a lookup by name creates the
    // track.
    EXPECT_FALSE(sync.containsVariable("other"));
    EXPECT_FALSE(sync.containsVariable("empty")) << "a track element without keys creates nothing";
    EXPECT_DOUBLE_EQ(sync.getVariableCurrentValue("other"), 0.5) << "asked by name, a track file is read";
    EXPECT_DOUBLE_EQ(sync.getVariableCurrentValue("empty"), 5.0);

    // The XML project is the editor's to save: our track files are left alone.
    log = logOf([&] { sync.save(); });
    EXPECT_NE(log.find("Not saving *.track files as rocket XML is in use"), std::string::npos) << log;
    // "fade" has keys in memory, so a save that ignored the XML project would have created this
    // file.
    EXPECT_FALSE(test::fileExists("data/sync/sync_fade.track"));
}

TEST_F(SyncRocketTest, WithoutTheXmlProjectEveryTrackFileIsATrack) {
    project.write("data/sync/sync_a.track", FADE_TRACK);
    project.write("data/sync/sync_b.track", trackBytes({{0, 2.0f, SyncInterpolation::STEP}}));
    // The track name is everything between "sync_" and ".track", so it may contain a dot itself.
    project.write("data/sync/sync_intro.fade.track", trackBytes({{0, 3.0f, SyncInterpolation::STEP}}));
    // The name ends in ".tmp", so it is no track file; counting it would make four tracks instead
    // of three.
    project.write("data/sync/sync_a.track.tmp", "left over from a crash");
    project.write("data/sync/notes.track", "not ours");
    std::string log = logOf([&] { ASSERT_TRUE(sync.init(&timer)); });
    EXPECT_NE(log.find("Loaded GNU Rocket tracks. directory:'data/sync', tracks:3"), std::string::npos) << log;
    EXPECT_NE(log.find("Not a GNU Rocket track file name, skipped: 'data/sync/notes.track'"), std::string::npos) << log;
    EXPECT_FALSE(sync.isRocketXmlLoaded());
    EXPECT_TRUE(sync.containsVariable("a"));
    EXPECT_TRUE(sync.containsVariable("b"));
    EXPECT_TRUE(sync.containsVariable("intro.fade"));
    // The lookups before this line only look, so the three tracks all come from init.
    EXPECT_EQ(sync.getDevice()->getTracks().size(), 3u);
    EXPECT_DOUBLE_EQ(sync.getVariableCurrentValue("intro.fade"), 3.0);
}

TEST_F(SyncRocketTest, ABrokenXmlProjectFallsBackToTrackFiles) {
    // `xml` is the whole project file and `message` the complaint expected in the log before the
    // track files are read.
    struct Case {
        const char* xml;
        const char* message;
    };
    // The cases fail at different depths: text that is not well-formed, a wrong root element, and
    // a track placed directly under sync instead of inside tracks.
    const Case cases[] = {
        {"<sync><tracks><track name=\"x\">", "Could not load file 'data/sync/sync.rocket', error:"},
        {"<other/>", "Could not parse xml, missing sync element"},
        {"<sync><track name=\"x\"><key row=\"1\"/></track></sync>", "Could not parse xml, missing tracks element"},
    };
    project.write("data/sync/sync_a.track", FADE_TRACK);
    for (const Case& c : cases) {
        project.write("data/sync/sync.rocket", c.xml);
        // A new object for each case, so no track found by an earlier round can satisfy the
        // checks.
        SyncRocket fresh;
        std::string log = logOf([&] { ASSERT_TRUE(fresh.init(&timer)); });
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_NE(log.find("Loaded GNU Rocket tracks. directory:'data/sync', tracks:1"), std::string::npos) << log;
        EXPECT_TRUE(fresh.containsVariable("a")) << c.xml;
        // The first and last project name a track "x"; nothing of a rejected project may stay
        // behind.
        EXPECT_FALSE(fresh.containsVariable("x")) << c.xml;
        fresh.exit();
    }
}

TEST_F(SyncRocketTest, AskingForAValueCreatesTheTrackButLookingDoesNotAndNothingIsWrittenWithoutAnEditor) {
    // Any file will do here: it makes the sync directory exist, which init needs, without adding a
    // track.
    project.write("data/sync/keep.txt", "");
    ASSERT_TRUE(sync.init(&timer));
    EXPECT_FALSE(sync.containsVariable("new"));
    EXPECT_FALSE(sync.containsVariable("new")) << "looking twice still creates nothing";
    EXPECT_EQ(sync.getDevice()->getTracks().size(), 0u);
    // Reading a value adds the track, with no keys, and a track without keys reads 0.
    EXPECT_EQ(sync.getVariableCurrentValue("new"), 0.0);
    EXPECT_TRUE(sync.containsVariable("new"));
    EXPECT_EQ(sync.getSyncTrack("new"), sync.getSyncTrack("new"));
    // getSyncTrack returns null when sync is disabled, so a caller can pass its result straight on
    // and get 0.
    EXPECT_EQ(sync.getSyncTrackCurrentValue(nullptr), 0.0);

    EXPECT_TRUE(sync.exit());
    EXPECT_EQ(sync.getDevice(), nullptr);
    EXPECT_FALSE(test::fileExists("data/sync/sync_new.track"));
    // Still only keep.txt: exit saves nothing when no editor was connected, although a track was
    // created.
    EXPECT_EQ(File("sync").list().size(), 1u);
}

TEST_F(SyncRocketTest, WithoutASyncDirectoryThereAreNoTracks) {
    // No file was written to the project, so there is no sync directory. Init reports that by
    // returning false, and only tool mode logs it.
    std::string log = logOf([&] { EXPECT_FALSE(sync.init(&timer)); });
    EXPECT_EQ(log.find("Sync disabled"), std::string::npos) << "quiet when playing: " << log;
    Settings::gui.tool = true;
    log = logOf([&] { EXPECT_FALSE(sync.init(&timer)); });
    EXPECT_NE(log.find("Sync disabled. Sync directory not found: 'sync'"), std::string::npos) << log;
    // After a failed init each call still answers, with null, false or 0, so the demo can run
    // without checking for sync first.
    EXPECT_EQ(sync.getSyncTrack("a"), nullptr);
    EXPECT_FALSE(sync.containsVariable("a"));
    EXPECT_EQ(sync.getVariableCurrentValue("a"), 0.0);
    sync.update();
    EXPECT_TRUE(sync.exit());
}

TEST_F(SyncRocketTest, ABrokenTrackFileLeavesItsTrackWithoutKeysAndTheOthersLoad) {
    project.write("data/sync/sync_good.track", FADE_TRACK);
    // One byte is cut off the 22, so the count still promises two keys but the second is
    // incomplete. The first is not kept either.
    project.write("data/sync/sync_bad.track", FADE_TRACK.substr(0, FADE_TRACK.size() - 1));
    std::string log = logOf([&] { ASSERT_TRUE(sync.init(&timer)); });
    EXPECT_NE(log.find("Broken GNU Rocket track file 'data/sync/sync_bad.track', track left without keys: file is 21 "
                       "bytes long, but 2 keys take 22"),
              std::string::npos)
        << log;
    EXPECT_TRUE(sync.getSyncTrack("bad")->getKeys().empty());
    EXPECT_EQ(sync.getSyncTrack("good")->getKeys().size(), 2u);
}

TEST_F(SyncRocketTest, TrackNamesLeadingOutOfTheSyncDirectoryAreNeverFiles) {
    // The directory sync_x has to exist for the path to resolve:
    // data/sync/sync_x/../../outside.track is then data/outside.track, the file written next.
    project.write("data/sync/sync_x/placeholder", "");
    project.write("data/outside.track", FADE_TRACK);
    ASSERT_TRUE(sync.init(&timer));
    std::string log = logOf([&] {
        SyncTrack* track = sync.getSyncTrack("x/../../outside");
        // A refused name still gives a working track in memory; only reading and writing its file
        // are refused.
        ASSERT_NE(track, nullptr);
        EXPECT_TRUE(track->getKeys().empty());
        // With this key the track differs from the file outside, so a save that followed the path
        // would change what is compared at the end.
        track->setKey({1, 2.0f, SyncInterpolation::STEP});
        // Two dots are refused even without a slash.
        sync.getSyncTrack("a..b");
        sync.save();
    });
    EXPECT_NE(log.find("Not reading GNU Rocket track 'x/../../outside': a track name with '/' or '..' would lead "
                       "outside the sync directory"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Not reading GNU Rocket track 'a..b'"), std::string::npos) << log;
    EXPECT_NE(log.find("Not saving GNU Rocket track 'x/../../outside'"), std::string::npos) << log;
    // One refused track is enough for the save as a whole to be reported as failed.
    EXPECT_NE(log.find("Could not save one or more GNU Rocket tracks in 'data/sync/sync'!"), std::string::npos) << log;
    EXPECT_EQ(test::readFile("data/outside.track"), FADE_TRACK);
}

TEST_F(SyncRocketTest, ToolModeWithoutAnEditorPlaysFromTrackFilesAfterOneMessage) {
    project.write("data/sync/sync_fade.track", FADE_TRACK);
    {
        // A port that surely refuses: one that was just free and is closed again.
        test::FakeRocketEditor closed;
        // The block ends the editor's life and closes its port, while the number stays in the
        // settings.
        Settings::gui.gnuRocketPort = closed.port();
    }
    Settings::gui.gnuRocketHost = "127.0.0.1";
    Settings::gui.tool = true;
    std::string log = logOf([&] {
        // Init succeeds without an editor, because the track files can stand in for it.
        ASSERT_TRUE(sync.init(&timer));
        // 20 frames of 100 ms make 2 s. A message logged on every frame would show up as a count
        // above 1.
        for (int frame = 0; frame < 20; frame++) {
            now += 100;
            timer.update();
            sync.update();
        }
    });
    EXPECT_EQ(count(log, "Could not connect to GNU Rocket. server:'127.0.0.1:" + std::to_string(Settings::gui.gnuRocketPort) + "'"),
              1)
        << log;
    EXPECT_EQ(count(log, "Connected to GNU Rocket"), 0) << log;
    EXPECT_EQ(count(log, "Lost socket connection"), 0) << log;
    EXPECT_FALSE(sync.isRocketEditor());
    EXPECT_DOUBLE_EQ(sync.getRow(), 2.0 * 8.0);  // 2 s at 60 beats per minute
    EXPECT_DOUBLE_EQ(sync.getVariableCurrentValue("fade"), 0.0);
    // Another half beat is 4 rows, so the row goes from 16 to 20 and the value from 0 to 0.5.
    now += 500;
    timer.update();
    sync.update();
    EXPECT_DOUBLE_EQ(sync.getVariableCurrentValue("fade"), 0.5);
}

}  // namespace
