// The track panel's edit model without a window: every edit is one undo step that gives back
// the keys exactly, a drag passing over a key leaves it, saving writes only the tracks that
// changed (and the file's own bytes again once the edits are undone), keys set on several
// tracks at once (a kept camera shot) are one step, and while someone else owns the tracks
// nothing is edited or written.

#include "editor/TrackEditModel.h"
#include "support/ProjectFolder.h"
#include "support/SyncTrackBytes.h"
#include "support/TestSupport.h"
#include "sync/rocket/SyncDevice.h"
#include "sync/rocket/SyncTrackFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

using test::trackBytes;

constexpr SyncInterpolation STEP = SyncInterpolation::STEP;
constexpr SyncInterpolation LINEAR = SyncInterpolation::LINEAR;
constexpr SyncInterpolation SMOOTH = SyncInterpolation::SMOOTH;
constexpr SyncInterpolation RAMP = SyncInterpolation::RAMP;

// Keys listed out of row order, as another tool may write them: the model must give these very
// bytes back, not a sorted copy.
const std::string UNSORTED = trackBytes({{16, 1.0f, STEP}, {0, 0.0f, LINEAR}, {8, 0.5f, SMOOTH}});

// Writes keys as one string, so that a failed comparison prints both lists in full. Values have
// the six decimals of std::to_string, 0.25 becoming 0.250000, so smaller differences do not show.
// No keys give an empty string.
std::string describe(const std::vector<SyncKey>& keys) {
    std::string text;
    for (const SyncKey& key : keys) {
        text += "(" + std::to_string(key.row) + " " + std::to_string(key.value) + " " +
                std::to_string(static_cast<int>(key.interpolation)) + ")";
    }
    return text;
}

// Lets a test pass its expected keys in braces. The list is copied into a vector to reach the
// overload above; handed on as it is, it would call this function again without end.
std::string describe(std::initializer_list<SyncKey> keys) {
    return describe(std::vector<SyncKey>(keys));
}

// Each test starts with two tracks loaded from files and a model that may edit them. keysOf shows
// what the device holds in memory and fileOf what is on disk, so a test can tell an edit from a
// save.
class TrackEditModelTest : public ::testing::Test {
protected:
    // The files are written before getTrack asks for the tracks, so the tracks start with the
    // files' keys. The second argument of follow says whether the model may edit; a test passes
    // false to take that right away.
    TrackEditModelTest() {
        project.write("data/sync/sync_fade.track", UNSORTED);
        project.write("data/sync/sync_twist.track", trackBytes({{4, 2.0f, STEP}}));
        for (const char* name : {"fade", "twist"}) {
            device.getTrack(name);
        }
        model.follow(&device, true);
    }
    // The result of findTrack is used unchecked, so this is only for tracks the device already
    // has. It returns null for others, which one test checks directly.
    std::string keysOf(const std::string& track) { return describe(device.findTrack(track)->getKeys()); }
    std::string fileOf(const std::string& track) { return test::readFile(project.root() + "/data/sync/sync_" + track + ".track"); }

    test::ProjectFolder project;
    // A track's file is this prefix, an underscore, the track's name and ".track": "fade" is in
    // data/sync/sync_fade.track.
    SyncDevice device{"data/sync/sync"};
    TrackEditModel model;
    std::vector<std::string> written;
};

// All cases share one model. Each ends with its edit undone, so the next starts from the same keys
// and with nothing left to undo.
TEST_F(TrackEditModelTest, EachEditIsOneStepThatUndoesAndRedoesExactly) {
    struct Case {
        const char* name;
        std::function<bool(TrackEditModel&)> edit;
        std::string after;
    };
    // The expected keys are in row order although the file's are not. A moved key takes its value
    // and interpolation along: from row 0 to row 8 it arrives as 0.0 LINEAR, and the 0.5 SMOOTH
    // that was there is gone.
    const Case cases[] = {
        {"a key added between two", [](TrackEditModel& m) { return m.setKey("fade", {4, 0.25f, RAMP}); },
         describe({{0, 0.0f, LINEAR}, {4, 0.25f, RAMP}, {8, 0.5f, SMOOTH}, {16, 1.0f, STEP}})},
        {"a key set on a taken row replaces it", [](TrackEditModel& m) { return m.setKey("fade", {8, -3.0f, STEP}); },
         describe({{0, 0.0f, LINEAR}, {8, -3.0f, STEP}, {16, 1.0f, STEP}})},
        {"a key deleted", [](TrackEditModel& m) { return m.deleteKey("fade", 8); },
         describe({{0, 0.0f, LINEAR}, {16, 1.0f, STEP}})},
        {"a value typed", [](TrackEditModel& m) { return m.setValue("fade", 16, 7.5f); },
         describe({{0, 0.0f, LINEAR}, {8, 0.5f, SMOOTH}, {16, 7.5f, STEP}})},
        {"an interpolation set", [](TrackEditModel& m) { return m.setInterpolation("fade", 0, RAMP); },
         describe({{0, 0.0f, RAMP}, {8, 0.5f, SMOOTH}, {16, 1.0f, STEP}})},
        {"a key moved past another", [](TrackEditModel& m) { return m.moveKey("fade", 0, 12); },
         describe({{8, 0.5f, SMOOTH}, {12, 0.0f, LINEAR}, {16, 1.0f, STEP}})},
        {"a key moved onto another replaces it", [](TrackEditModel& m) { return m.moveKey("fade", 0, 8); },
         describe({{8, 0.0f, LINEAR}, {16, 1.0f, STEP}})},
    };
    const std::string before = keysOf("fade");
    for (const Case& c : cases) {
        ASSERT_TRUE(c.edit(model)) << c.name;
        EXPECT_EQ(keysOf("fade"), c.after) << c.name;
        EXPECT_TRUE(model.hasUnsavedEdits()) << c.name;
        ASSERT_TRUE(model.undo()) << c.name;
        EXPECT_EQ(keysOf("fade"), before) << c.name;
        EXPECT_FALSE(model.hasUnsavedEdits()) << c.name << ": undone, the keys are the file's again";
        ASSERT_TRUE(model.redo()) << c.name;
        EXPECT_EQ(keysOf("fade"), c.after) << c.name;
        // The second undo takes back the redo. If an edit had recorded two steps, one would still
        // be left and canUndo would be true.
        ASSERT_TRUE(model.undo()) << c.name;
        EXPECT_FALSE(model.canUndo()) << c.name << ": one step";
    }
    EXPECT_EQ(keysOf("twist"), describe({{4, 2.0f, STEP}})) << "no edit touched another track";

    // What changes nothing is no step.
    const char* const noChange[] = {"no key there", "same value", "no such track"};
    // The calls run here, in this order, and only their results are checked below. Row 3 has no
    // key, row 8 already holds 0.5, and setKey does not make a missing track, unlike setKeys.
    const bool refused[] = {model.deleteKey("fade", 3), model.setValue("fade", 8, 0.5f), model.setKey("absent", {0, 1.0f, STEP})};
    for (size_t i = 0; i < std::size(refused); i++) {
        EXPECT_FALSE(refused[i]) << noChange[i];
    }
    EXPECT_FALSE(model.canUndo());
}

TEST_F(TrackEditModelTest, ADragIsOneStepAndLeavesTheKeysItPassesOver) {
    ASSERT_TRUE(model.beginMove("fade", 0));
    // Each moveTo changes the live track at once, which the value read at the new row shows. On
    // row 8 the moving key covers the one with 0.5, which must be back when the drag goes on to
    // 12.
    for (int32_t row : {4, 8, 12, 20}) {
        model.moveTo(row);
        EXPECT_DOUBLE_EQ(device.findTrack("fade")->getValue(row), 0.0) << "the moving key is at " << row << " now";
    }
    model.endMove();
    EXPECT_EQ(keysOf("fade"), describe({{8, 0.5f, SMOOTH}, {16, 1.0f, STEP}, {20, 0.0f, LINEAR}}));
    ASSERT_TRUE(model.undo());
    EXPECT_EQ(keysOf("fade"), describe({{0, 0.0f, LINEAR}, {8, 0.5f, SMOOTH}, {16, 1.0f, STEP}}));
    // Four moves between beginMove and endMove leave a single step, so one undo brings the key
    // from row 20 straight back to row 0.
    EXPECT_FALSE(model.canUndo());
}

TEST_F(TrackEditModelTest, KeysOnSeveralTracksAreOneStepAndTracksMissingAreMadeFromTheirFiles) {
    // "cam:fov" has a file but no track yet; "cam:pos.x" has neither.
    project.write("data/sync/sync_cam:fov.track", trackBytes({{0, 45.0f, STEP}}));
    const std::string fade = keysOf("fade");
    // Three situations in one call: a key replaced on an existing track, a track started empty,
    // and one first loaded from its file, so that its key at row 0 is kept beside the new one at
    // row 8.
    ASSERT_TRUE(model.setKeys({{"fade", {8, 0.75f, LINEAR}}, {"cam:pos.x", {8, 1.5f, LINEAR}}, {"cam:fov", {8, 50.0f, LINEAR}}}));
    const std::string fadeAfter = describe({{0, 0.0f, LINEAR}, {8, 0.75f, LINEAR}, {16, 1.0f, STEP}});
    const std::string fovAfter = describe({{0, 45.0f, STEP}, {8, 50.0f, LINEAR}});
    EXPECT_EQ(keysOf("fade"), fadeAfter);
    EXPECT_EQ(keysOf("cam:pos.x"), describe({{8, 1.5f, LINEAR}}));
    EXPECT_EQ(keysOf("cam:fov"), fovAfter);

    ASSERT_TRUE(model.undo());
    EXPECT_FALSE(model.canUndo()) << "one step";
    EXPECT_EQ(keysOf("fade"), fade);
    // Undo empties the made track but does not remove it from the device. With no file on disk, an
    // empty track counts as unchanged.
    EXPECT_EQ(keysOf("cam:pos.x"), "");
    EXPECT_EQ(keysOf("cam:fov"), describe({{0, 45.0f, STEP}}));
    EXPECT_FALSE(model.hasUnsavedEdits()) << "the made tracks hold what their files hold";
    ASSERT_TRUE(model.redo());
    EXPECT_EQ(keysOf("cam:fov"), fovAfter);

    ASSERT_TRUE(model.save(written));
    EXPECT_EQ(written.size(), 3u);
    EXPECT_EQ(fileOf("cam:pos.x"), trackBytes({{8, 1.5f, LINEAR}})) << "a new track file";
    EXPECT_EQ(fileOf("cam:fov"), trackBytes({{0, 45.0f, STEP}, {8, 50.0f, LINEAR}}));
    EXPECT_FALSE(model.setKeys({{"cam:pos.x", {8, 1.5f, LINEAR}}})) << "the same keys again are no edit";
}

TEST_F(TrackEditModelTest, SavingWritesTheChangedTracksAndUndoneEditsGiveTheFilesBytesBack) {
    const std::string twist = fileOf("twist");
    ASSERT_TRUE(model.setKey("fade", {4, 0.25f, RAMP}));
    ASSERT_TRUE(model.setValue("fade", 16, -2.0f));
    ASSERT_TRUE(model.save(written));
    EXPECT_EQ(written, std::vector<std::string>{"data/sync/sync_fade.track"}) << "only the changed track";
    EXPECT_FALSE(model.hasUnsavedEdits());
    EXPECT_EQ(fileOf("fade"), trackBytes({{0, 0.0f, LINEAR}, {4, 0.25f, RAMP}, {8, 0.5f, SMOOTH}, {16, -2.0f, STEP}}));
    EXPECT_EQ(fileOf("twist"), twist);

    // The written file reads back through the track file reader with the same value at every
    // row, and a quarter row.
    std::vector<SyncKey> read;
    std::string error;
    ASSERT_EQ(SyncTrackFile::read(project.root() + "/data/sync/sync_fade.track", read, error), SyncTrackFile::Result::OK) << error;
    SyncTrack reread("fade");
    reread.setKeys(read);
    // The rows run from before the first key to past the last one at 16, and cross every
    // interpolation between. Steps of 0.25 are exact in binary, so the loop lands on the key rows
    // themselves, and the values can be compared for equality.
    for (double row = -2.0; row <= 20.0; row += 0.25) {
        EXPECT_EQ(reread.getValue(row), device.findTrack("fade")->getValue(row)) << row;
    }

    // Undone to the keys as loaded: the file's own bytes, in their own order.
    ASSERT_TRUE(model.undo());
    // One undo for each of the two edits: saving does not clear the steps.
    ASSERT_TRUE(model.undo());
    // Unsaved means different from the file as last saved, not from the keys first loaded, so
    // undoing past a save counts as a change.
    EXPECT_TRUE(model.hasUnsavedEdits()) << "the file holds the saved edits";
    ASSERT_TRUE(model.save(written));
    EXPECT_EQ(fileOf("fade"), UNSORTED);
    EXPECT_FALSE(test::fileExists(project.root() + "/data/sync/sync_fade.track.tmp"));
}

TEST_F(TrackEditModelTest, WhileAnotherOwnsTheTracksNothingIsEditedOrWritten) {
    ASSERT_TRUE(model.setKey("fade", {4, 0.25f, RAMP}));
    const std::string keys = keysOf("fade");
    // Losing the right to edit drops the undo steps but leaves the keys in memory alone: the key
    // added at row 4 stays in the track, while the file keeps its old bytes.
    model.follow(&device, false);
    EXPECT_FALSE(model.isEditable());
    EXPECT_FALSE(model.hasUnsavedEdits()) << "nothing the tool could save";
    EXPECT_FALSE(model.setKey("fade", {2, 1.0f, STEP}));
    EXPECT_FALSE(model.setKeys({{"fade", {2, 1.0f, STEP}}, {"new", {2, 1.0f, STEP}}}));
    EXPECT_EQ(device.findTrack("new"), nullptr) << "no track made either";
    EXPECT_FALSE(model.deleteKey("fade", 4));
    EXPECT_FALSE(model.beginMove("fade", 4));
    EXPECT_FALSE(model.undo()) << "the steps went with the tracks";
    EXPECT_FALSE(model.save(written));
    EXPECT_EQ(keysOf("fade"), keys);
    EXPECT_EQ(fileOf("fade"), UNSORTED);
}

TEST_F(TrackEditModelTest, ATrackChangedOutsideTakesItsFileAsSavedAndLosesItsSteps) {
    ASSERT_TRUE(model.setKey("fade", {4, 0.25f, RAMP}));
    ASSERT_TRUE(model.setKey("twist", {0, 1.0f, STEP}));
    // The watcher reloads the fade file, which another program rewrote.
    project.write("data/sync/sync_fade.track", trackBytes({{2, 9.0f, STEP}}));
    std::string log = test::captureOutput([&] {
        // The keys are set on the track directly, past the model. The next follow finds them
        // different from what it knew and logs it, which is why both calls run inside
        // captureOutput.
        device.findTrack("fade")->setKeys({{2, 9.0f, STEP}});
        model.follow(&device, true);
    });
    EXPECT_NE(log.find("'fade' was changed outside the track panel"), std::string::npos) << log;
    ASSERT_TRUE(model.undo()) << "the other track's step stays";
    EXPECT_EQ(keysOf("twist"), describe({{4, 2.0f, STEP}}));
    // The step for "fade" is gone. Had it stayed, this undo would put the old keys over the
    // reloaded ones.
    EXPECT_FALSE(model.undo());
    EXPECT_EQ(keysOf("fade"), describe({{2, 9.0f, STEP}}));
    EXPECT_FALSE(model.hasUnsavedEdits());
}

// A demo folder may carry links: a track file, or the temporary name beside it, pointing
// outside the project. Saving never writes through them.
TEST_F(TrackEditModelTest, SavingNeverWritesThroughALinkOutOfTheProject) {
    test::TempDir outside;
    const std::string victim = outside.write("victim", "keep me");
    // The link sits at the temporary name, beside an ordinary track file. This save must succeed
    // and still leave the link's target as it was.
    ASSERT_EQ(::symlink(victim.c_str(), (project.root() + "/data/sync/sync_fade.track.tmp").c_str()), 0);
    ASSERT_TRUE(model.setKey("fade", {4, 0.25f, RAMP}));
    ASSERT_TRUE(model.save(written));
    EXPECT_EQ(test::readFile(victim), "keep me");
    EXPECT_EQ(fileOf("fade"), trackBytes({{0, 0.0f, LINEAR}, {4, 0.25f, RAMP}, {8, 0.5f, SMOOTH}, {16, 1.0f, STEP}}));

    // The file has to go first, since symlink fails on a path that exists. Here the track file
    // itself is the link, and the save is refused.
    ASSERT_EQ(::unlink((project.root() + "/data/sync/sync_twist.track").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (project.root() + "/data/sync/sync_twist.track").c_str()), 0);
    ASSERT_TRUE(model.setKey("twist", {0, 1.0f, STEP}));
    std::string log = test::captureOutput([&] { EXPECT_FALSE(model.save(written)); });
    EXPECT_NE(log.find("Not saving GNU Rocket track file 'data/sync/sync_twist.track': it leads outside the project folder"),
              std::string::npos)
        << log;
    EXPECT_EQ(test::readFile(victim), "keep me");
    // A refused save leaves the edit pending, so the model still reports it as unsaved.
    EXPECT_TRUE(model.hasUnsavedEdits());
}

}  // namespace
