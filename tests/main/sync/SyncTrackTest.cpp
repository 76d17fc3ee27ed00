/*
 * Checks the keys of a single track and the file format that stores them, with no timer or editor
 * involved. Tracks are filled through setKey or setKeys and read back as values at a row or as the
 * sorted key list. The file tests start from bytes packed by hand, so reading and writing are each
 * held against the format and not just against each other. Damaged input must give a result and a
 * reason, and leave no keys.
 */
#include "sync/rocket/SyncTrack.h"
#include "sync/rocket/SyncTrackFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// STEP is the default because many keys here are last in their track, where the interpolation has
// no effect on the value.
SyncKey key(int32_t row, float value, SyncInterpolation interpolation = SyncInterpolation::STEP) {
    SyncKey k;
    k.row = row;
    k.value = value;
    k.interpolation = interpolation;
    return k;
}

// With t as the way between the keys, linear gives t, smooth t * t * (3 - 2t) and ramp t * t. At
// row 18 t is 0.25, so they give 0.25, 0.15625 and 0.0625; step stays at the first key's value
// until the next key is reached.
TEST(SyncTrackTest, ValuesFollowTheInterpolationOfTheKeyBefore) {
    struct Case {
        SyncInterpolation interpolation;
        double row;
        double expected;
    };
    // Keys (16, 0) and (24, 1): t = (row - 16) / 8.
    const Case cases[] = {
        {SyncInterpolation::LINEAR, 20.0, 0.5},
        {SyncInterpolation::LINEAR, 18.0, 0.25},
        {SyncInterpolation::STEP, 23.9, 0.0},
        {SyncInterpolation::SMOOTH, 18.0, 0.25 * 0.25 * (3.0 - 0.5)},
        {SyncInterpolation::SMOOTH, 20.0, 0.5},
        {SyncInterpolation::RAMP, 18.0, 0.0625},
        {SyncInterpolation::RAMP, 22.0, 0.5625},
        // Outside the keys: the nearest key's value, whatever the interpolation.
        {SyncInterpolation::LINEAR, 3.0, 0.0},
        {SyncInterpolation::LINEAR, -100.0, 0.0},
        {SyncInterpolation::LINEAR, 24.0, 1.0},
        {SyncInterpolation::LINEAR, 1000.0, 1.0},
    };
    for (const Case& c : cases) {
        SyncTrack track("fade");
        // The later key is set first, so the track has to sort. The interpolation under test sits
        // on the key at row 16, since the earlier key of a pair decides.
        track.setKey(key(24, 1.0f));
        track.setKey(key(16, 0.0f, c.interpolation));
        EXPECT_NEAR(track.getValue(c.row), c.expected, 1e-9)
            << "interpolation " << static_cast<int>(c.interpolation) << " row " << c.row;
    }
}

TEST(SyncTrackTest, ThreeKeysUseTheSegmentAroundTheRow) {
    SyncTrack track("t");
    track.setKey(key(0, 10.0f, SyncInterpolation::LINEAR));
    track.setKey(key(10, 20.0f, SyncInterpolation::LINEAR));
    track.setKey(key(20, -20.0f, SyncInterpolation::STEP));
    // Row 5 is halfway from 10 to 20. Row 10 hits a key and gives exactly its value, row 15 is
    // halfway from 20 to -20, and row 20.5 is past the last key.
    EXPECT_DOUBLE_EQ(track.getValue(5.0), 15.0);
    EXPECT_DOUBLE_EQ(track.getValue(10.0), 20.0);
    EXPECT_DOUBLE_EQ(track.getValue(15.0), 0.0);
    EXPECT_DOUBLE_EQ(track.getValue(20.5), -20.0);
}

TEST(SyncTrackTest, KeysStaySortedWithOnePerRow) {
    SyncTrack track("t");
    EXPECT_EQ(track.getValue(5.0), 0.0) << "a track without keys reads 0";
    track.setKey(key(30, 3.0f));
    track.setKey(key(10, 1.0f));
    track.setKey(key(20, 2.0f));
    // Row 10 is taken already: the new key replaces value and interpolation, and the count stays
    // at three.
    track.setKey(key(10, 5.0f, SyncInterpolation::RAMP));
    ASSERT_EQ(track.getKeys().size(), 3u);
    EXPECT_EQ(track.getKeys()[0].row, 10);
    EXPECT_EQ(track.getKeys()[0].value, 5.0f);
    EXPECT_EQ(track.getKeys()[0].interpolation, SyncInterpolation::RAMP);
    EXPECT_EQ(track.getKeys()[2].row, 30);

    // The return value tells whether there was a key on that row, so deleting it again gives
    // false.
    EXPECT_TRUE(track.deleteKey(20));
    EXPECT_FALSE(track.deleteKey(20));
    ASSERT_EQ(track.getKeys().size(), 2u);
    EXPECT_EQ(track.getKeys()[1].row, 30);

    // Four keys go in and three stay. Sorting must not lose the given order of the two keys on row
    // 7, as it decides that 9 wins over 1. Negative rows are valid.
    track.setKeys({key(7, 1.0f), key(3, 2.0f), key(7, 9.0f), key(-1, 4.0f)});
    ASSERT_EQ(track.getKeys().size(), 3u);
    EXPECT_EQ(track.getKeys()[0].row, -1);
    EXPECT_EQ(track.getKeys()[1].row, 3);
    EXPECT_EQ(track.getKeys()[2].row, 7);
    EXPECT_EQ(track.getKeys()[2].value, 9.0f) << "of two keys on one row the later one counts";
}

// Packed by hand from the format: little-endian i32 count, then i32 row, f32 value, u8 type.
const std::string HAND_PACKED_TRACK = std::string(
    "\x03\x00\x00\x00"                       // 3 keys
    "\x10\x00\x00\x00" "\x00\x00\x00\x00" "\x01"  // row 16, 0.0, linear
    "\x18\x00\x00\x00" "\x00\x00\x80\x3f" "\x02"  // row 24, 1.0, smooth
    "\x00\x01\x00\x00" "\x00\x00\x20\xc1" "\x03",  // row 256, -10.0, ramp
    4 + 3 * 9);

TEST(SyncTrackFileTest, WritesAndReadsTheFormatByteForByte) {
    test::TempDir dir;
    std::string handPacked = dir.file("sync_hand.track");
    test::writeFile(handPacked, HAND_PACKED_TRACK);

    std::vector<SyncKey> keys;
    std::string error;
    ASSERT_EQ(SyncTrackFile::read(handPacked, keys, error), SyncTrackFile::Result::OK) << error;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].row, 16);
    EXPECT_EQ(keys[0].value, 0.0f);
    EXPECT_EQ(keys[0].interpolation, SyncInterpolation::LINEAR);
    EXPECT_EQ(keys[1].value, 1.0f);
    EXPECT_EQ(keys[1].interpolation, SyncInterpolation::SMOOTH);
    // Row 256 is stored as 00 01 00 00 and would read as 65536 if the byte order were swapped.
    EXPECT_EQ(keys[2].row, 256);
    EXPECT_EQ(keys[2].value, -10.0f);
    EXPECT_EQ(keys[2].interpolation, SyncInterpolation::RAMP);

    std::string written = dir.file("sync_written.track");
    ASSERT_TRUE(SyncTrackFile::write(written, keys, error)) << error;
    // The same keys must give the same 31 bytes, so a mistake made alike in reading and writing
    // cannot go unnoticed.
    EXPECT_EQ(test::readFile(written), HAND_PACKED_TRACK);
    // The data goes to a temporary file first, which must be gone once it has been renamed to the
    // real one.
    EXPECT_FALSE(test::fileExists(written + ".tmp"));

    std::vector<SyncKey> none;
    // This writes over the file from before, and nothing of its 31 bytes may remain.
    ASSERT_TRUE(SyncTrackFile::write(written, none, error)) << error;
    EXPECT_EQ(test::readFile(written), std::string("\0\0\0\0", 4)) << "an empty track is its count alone";
}

TEST(SyncTrackFileTest, KeysOutOfOrderInAFileAreSortedForLookups) {
    test::TempDir dir;
    // The file holds row 8 before row 2. The length 4 + 2 * 9 = 22 is given because the literal
    // contains zero bytes, which would otherwise end the string.
    std::string path = dir.write("sync_x.track", std::string("\x02\x00\x00\x00"
                                                             "\x08\x00\x00\x00" "\x00\x00\x80\x3f" "\x00"
                                                             "\x02\x00\x00\x00" "\x00\x00\x00\x40" "\x00",
                                                             22));
    std::vector<SyncKey> keys;
    std::string error;
    ASSERT_EQ(SyncTrackFile::read(path, keys, error), SyncTrackFile::Result::OK) << error;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].row, 2);
    EXPECT_EQ(keys[0].value, 2.0f);
    EXPECT_EQ(keys[1].row, 8);
}

TEST(SyncTrackFileTest, BrokenFilesAreRejectedWithTheReason) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Skips the 4 bytes of the count and takes the first key: row 16, value 0, linear.
    const std::string oneKey = HAND_PACKED_TRACK.substr(4, 9);
    // A file must be exactly 4 + 9 * count bytes long, so one byte too many is as wrong as one too
    // few. The count ff ff ff ff is -1, and ff ff ff 7f claims over two billion keys, about 19 GB.
    // The interpolation byte is unsigned: ff is reported as 255.
    const Case cases[] = {
        {"empty", "", "shorter than its key count"},
        {"cut count", std::string("\x01\x00", 2), "shorter than its key count"},
        {"one key short", std::string("\x02\x00\x00\x00", 4) + oneKey, "2 keys take 22"},
        {"trailing byte", std::string("\x01\x00\x00\x00", 4) + oneKey + "x", "1 keys take 13"},
        {"cut key", std::string("\x01\x00\x00\x00", 4) + oneKey.substr(0, 8), "1 keys take 13"},
        {"negative count", std::string("\xff\xff\xff\xff", 4), "out of range"},
        {"count claiming gigabytes", std::string("\xff\xff\xff\x7f", 4) + oneKey, "out of range"},
        {"interpolation 4", std::string("\x01\x00\x00\x00", 4) + oneKey.substr(0, 8) + "\x04", "interpolation 4"},
        {"interpolation 255", std::string("\x01\x00\x00\x00", 4) + oneKey.substr(0, 8) + "\xff", "interpolation 255"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        std::string path = dir.write("sync_broken.track", c.bytes);
        std::vector<SyncKey> keys;
        std::string error;
        EXPECT_EQ(SyncTrackFile::read(path, keys, error), SyncTrackFile::Result::BROKEN) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // No key may be handed over from a broken file, not even those before the damage.
        EXPECT_TRUE(keys.empty()) << c.what;
    }

    std::vector<SyncKey> keys;
    std::string error;
    // MISSING is kept apart from BROKEN so that a caller can tell a track that has no file from
    // one whose file is damaged.
    EXPECT_EQ(SyncTrackFile::read(dir.file("sync_absent.track"), keys, error), SyncTrackFile::Result::MISSING);
    EXPECT_EQ(SyncTrackFile::read(dir.path(), keys, error), SyncTrackFile::Result::BROKEN) << "a directory";
}

TEST(SyncTrackFileTest, AFailedWriteLeavesTheOldTrackWhole) {
    test::TempDir dir;
    std::string path = dir.write("sync_keep.track", HAND_PACKED_TRACK);
    // A directory where the temporary file would go makes the write fail before the rename.
    ASSERT_EQ(::mkdir((path + ".tmp").c_str(), 0755), 0);
    std::string error;
    EXPECT_FALSE(SyncTrackFile::write(path, {key(1, 1.0f)}, error));
    // The reason names the temporary file, as that is where the write failed.
    EXPECT_NE(error.find(".tmp"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(path), HAND_PACKED_TRACK);

    // A missing directory is not created: the write fails and leaves no file.
    EXPECT_FALSE(SyncTrackFile::write(dir.file("missing/sync_x.track"), {key(1, 1.0f)}, error));
    EXPECT_FALSE(test::fileExists(dir.file("missing/sync_x.track")));
}

}  // namespace
