/*
 * Checks how Sync turns a time into a progress value, from repeating patterns or from rocket
 * tracks, and how CatmullRomSpline samples a path. Definitions are registered with Sync.addSync;
 * calculateAnimationSync then finds one by the animation's sync.name and writes the result into
 * sync.progress. Sync remembers between calls whether a part has started, so the order of times
 * within a test decides which start and end functions run.
 */
#include "FrameworkHeap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Calls = std::vector<std::string>;

class SyncTest : public ::testing::Test {
protected:
    test::FrameworkHeap heap;

    // Takes the name of a script global, not a literal, because the text is pasted twice and both
    // places must mean the same object. Each call acts as one frame and may run the sync's
    // functions.
    double progressAt(const std::string& animation, double time) {
        return heap.number("Sync.calculateAnimationSync(" + std::to_string(time) + ", " + animation + "); " + animation +
                           ".sync.progress");
    }
};

TEST_F(SyncTest, PatternProgressRepeatsWithThePeriodAndRunsItsFunctions) {
    heap.eval("Sync.addSync([{name: 'beat', start: 0, duration: 2, syncRunFunction: \"{loggerInfo('run');}\","
              "  pattern: [{start: 0, duration: 1, syncStartFunction: \"{loggerInfo('start ' + animation.id);}\","
              "             syncEndFunction: \"{loggerInfo('end');}\"}]}]);"
              "var animation = {id: 'a', sync: {name: 'beat'}};");
    // The period is 2 and the part covers its first half. Time 1.5 is outside the part, so
    // progress is 0 and the end function runs; 2.25 wraps to 0.25 and starts the part again.
    EXPECT_EQ(progressAt("animation", 0.5), 0.5);
    EXPECT_EQ(progressAt("animation", 0.75), 0.75);
    EXPECT_EQ(progressAt("animation", 1.5), 0);
    EXPECT_EQ(progressAt("animation", 2.25), 0.25);
    EXPECT_EQ(heap.logged("loggerInfo"), (Calls{"start a", "run", "run", "end", "start a", "run"}));
}

// Unlike animation definitions, a sync without times begins with the one before it and not after
// it: b takes start 1 and duration 2 from a. Without a pattern a gets one part over its whole
// length, so time 2 is halfway from 1 to 3.
TEST_F(SyncTest, DefinitionsChainFromThePreviousStartAndGetADefaultPattern) {
    heap.eval("Sync.addSync([{name: 'a', start: 1, duration: 2}, {name: 'b'}]);");
    EXPECT_EQ(heap.eval("var b = Sync.syncDefinitions.b; b.start + ',' + b.duration + ',' + b.end"), "1,2,3");
    EXPECT_EQ(heap.eval("var p = Sync.syncDefinitions.a.pattern; p.length + ':' + p[0].start + '-' + p[0].end + "
                        "':' + p[0].started + ':' + p[0].counter"),
              "1:1-3:false:0");
    heap.eval("var animation = {sync: {name: 'a'}};");
    EXPECT_EQ(progressAt("animation", 2), 0.5);
}

// The track is looked up by the sync's name, and its value is used as the progress whatever time
// is passed. The start function runs in the first frame only, the run function in both. A value of
// NaN becomes 0.
TEST_F(SyncTest, RocketTrackValueIsTheProgress) {
    heap.eval("Sync.addSync([{name: 'fade', type: 'rocket', syncStartFunction: \"{loggerInfo('start');}\","
              "  syncRunFunction: \"{loggerInfo('run');}\"}]);"
              "var animation = {sync: {name: 'fade'}}; testTrackValue = 0.3;");
    // The handle's text cannot be known beforehand, so the expected message takes it from the
    // heap.
    EXPECT_EQ(heap.logged("loggerTrace"), Calls{"Rocket sync track 'fade'/'" +
                                                heap.eval("String(Sync.syncDefinitions.fade.ref.ptr)") + "' added"});
    EXPECT_EQ(heap.calls({"syncEditorGetTrack"}), Calls{"syncEditorGetTrack(\"fade\")"});
    EXPECT_EQ(progressAt("animation", 5), 0.3);
    heap.eval("testTrackValue = 0.8;");
    EXPECT_EQ(progressAt("animation", 6), 0.8);
    EXPECT_EQ(heap.logged("loggerInfo"), (Calls{"start", "run", "run"}));
    EXPECT_EQ(heap.number("Sync.getSyncValue('fade')"), 0.8);
    heap.eval("testTrackValue = NaN;");
    EXPECT_EQ(progressAt("animation", 7), 0);
}

// Just rocket tracks have a value to ask for, so a registered pattern is reported exactly like a
// name nobody registered.
TEST_F(SyncTest, GetSyncValueOfAPatternOrUnknownNameWarnsAndGivesZero) {
    heap.eval("Sync.addSync([{name: 'pattern', start: 0, duration: 1}]);");
    EXPECT_EQ(heap.number("Sync.getSyncValue('pattern')"), 0);
    EXPECT_EQ(heap.number("Sync.getSyncValue('nothing')"), 0);
    EXPECT_EQ(heap.logged("loggerWarning"),
              (Calls{"Sync track not found 'pattern'", "Sync track not found 'nothing'"}));
}

// A progress set by other means survives an unknown sync name, and an animation without sync does
// not get one created.
TEST_F(SyncTest, UnregisteredNameLeavesProgressAlone) {
    heap.eval("var animation = {sync: {name: 'unknown', progress: 0.4}}; Sync.calculateAnimationSync(1, animation);"
              "var plain = {}; Sync.calculateAnimationSync(1, plain);");
    EXPECT_EQ(heap.number("animation.sync.progress"), 0.4);
    EXPECT_EQ(heap.eval("plain.sync"), "undefined");
}

// A name nothing defines is a typo until shown otherwise: one warning naming the definition's
// line, not one per frame; the same for a track a code string asks for.
TEST_F(SyncTest, NamesNothingDefinesAreWarnedAboutOnceWithTheDefinitionsLine) {
    // Three frames would give six warnings if they were repeated. evaluateVariable knows which
    // definition the code string belongs to, and that is how the second warning can name its
    // place.
    heap.eval("var animation = {sync: {name: 'kick'}, sourcePlace: 'data/Demo.js:7'};"
              "var asking = {sourcePlace: 'data/Demo.js:9'};"
              "for (var frame = 0; frame < 3; frame++) {"
              "  Sync.calculateAnimationSync(frame, animation);"
              "  Utils.evaluateVariable(asking, \"{return Sync.getSyncValue('beat');}\");"
              "}");
    EXPECT_EQ(heap.logged("loggerWarning"),
              (Calls{"Sync 'kick' of the definition at data/Demo.js:7 is not defined: add it with Sync.addSync, or check the name",
                     "Sync track not found 'beat' (asked for by the definition at data/Demo.js:9)"}));
}

// 'empty' has no length to repeat or divide by, and the part in 'flat' has an end but duration 0,
// where a plain division would give NaN at time 0.
TEST_F(SyncTest, PatternWithoutTimesNeverGivesNaN) {
    heap.eval("Sync.addSync([{name: 'empty'}, {name: 'once', pattern: [{start: 0, duration: 0.5}]},"
              "  {name: 'flat', start: 0, duration: 2, pattern: [{start: 0, end: 1, duration: 0}]}]);"
              "var empty = {sync: {name: 'empty'}}; var once = {sync: {name: 'once'}}; var flat = {sync: {name: 'flat'}};");
    for (double time : {0.0, 0.25, 0.5, 3.0}) {
        double progress = progressAt("empty", time);
        EXPECT_FALSE(std::isnan(progress)) << time;
        EXPECT_EQ(progress, 0) << time;
        EXPECT_FALSE(std::isnan(progressAt("flat", time))) << time;
    }
    // With no period the pattern plays once, at its own times.
    EXPECT_EQ(progressAt("once", 0.25), 0.5);
    EXPECT_EQ(progressAt("once", 3), 0);
}

// Three points make two segments of 4 samples, 8 in all. Since each segment includes both its
// ends, the middle point occurs twice, as samples 3 and 4. Five points at precision 10 give 4 * 10
// = 40.
TEST(SplineTest, EachSegmentIsSampledWithBothEndPoints) {
    test::FrameworkHeap heap;
    heap.eval("var spline = new CatmullRomSpline(); var path = [{x: 0, y: 0, z: 0}, {x: 1, y: 2, z: 0}, {x: 3, y: 1, z: 1}];"
              "var points = spline.calculateSpline(path, 4);"
              "function same(a, b) { return Math.abs(a.x - b.x) < 1e-12 && Math.abs(a.y - b.y) < 1e-12 && Math.abs(a.z - b.z) < 1e-12; }");
    EXPECT_EQ(heap.number("points.length"), 8);
    EXPECT_TRUE(heap.truth("same(points[3], path[1]) && same(points[4], path[1])"));
    EXPECT_TRUE(heap.truth("same(points[0], path[0]) && same(points[7], path[2])"));
    EXPECT_TRUE(heap.truth("spline.getSpline() === points"));
    EXPECT_EQ(heap.number("spline.calculateSpline(path.concat([{x: 4, y: 0, z: 0}, {x: 5, y: 5, z: 5}]), 10).length"), 40);
    // Evenly spaced points on a line stay on it, evenly.
    EXPECT_EQ(heap.number("new CatmullRomSpline().interpolate([{x: 0}, {x: 1}, {x: 2}, {x: 3}], 1, 0.5).x"), 1.5);
    // A coordinate missing from the points counts as 0 and does not turn into NaN.
    EXPECT_EQ(heap.number("new CatmullRomSpline().interpolate([{x: 0}, {x: 1}, {x: 2}, {x: 3}], 1, 0.5).z"), 0);
    EXPECT_TRUE(heap.calls().empty());
}

TEST(SplineTest, BadPathOrPrecisionIsRejectedWithAMessage) {
    test::FrameworkHeap heap;
    heap.eval("var path = [{x: 0, y: 0, z: 0}, {x: 1, y: 2, z: 0}, {x: 3, y: 1, z: 1}];");
    // These are script source, so '4' is a string and is refused although it looks like a number.
    // A precision of 1 leaves no room for both end points.
    for (const char* precision : {"1", "0", "-3", "1.5", "undefined", "'4'", "NaN"}) {
        // Without this, errors from earlier rounds would still be in the log compared below.
        heap.clearCalls();
        EXPECT_EQ(heap.number(std::string("new CatmullRomSpline().calculateSpline(path, ") + precision + ").length"), 0)
            << precision;
        EXPECT_EQ(heap.logged("loggerError"), Calls{std::string("Spline precision must be a whole number of at least 2, got '") +
                                                    heap.eval(std::string("String(") + precision + ")") + "'"})
            << precision;
    }
    // Two points form an array but are too few for a path. The result is an empty list in each
    // case, so a caller can still read its length.
    for (const char* badPath : {"path.slice(0, 2)", "undefined", "{x: 1}"}) {
        heap.clearCalls();
        EXPECT_EQ(heap.number(std::string("new CatmullRomSpline().calculateSpline(") + badPath + ", 4).length"), 0);
        EXPECT_EQ(heap.logged("loggerError"), Calls{"Spline path must be an array that contains vector data"}) << badPath;
    }
}

}  // namespace
