/*
 * Exercises the script's Utils helpers through a test heap: copying, running code strings, filling
 * in times, type tests, number helpers and the stack trace. Each check evaluates a script
 * expression and compares the number, truth value or text that comes back. Conditions such as the
 * current time or the next random number are set as script globals before the call that reads
 * them.
 */
#include "FrameworkHeap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class UtilsTest : public ::testing::Test {
protected:
    test::FrameworkHeap heap;
};

// Handles are of a script type that JSON cannot write, so a plain round trip through text would
// lose them. The copy's ref is a new object that carries the same handle, and changing the nested
// list in the copy leaves the source at 2.
TEST_F(UtilsTest, DeepCopyKeepsTheHandlesJsonWouldDrop) {
    heap.eval("var source = {ptr: testHandle(5), ref: {ptr: testHandle(6), name: 'r'}, nested: {a: [1, 2]}};"
              "var copy = Utils.deepCopyJson(source); copy.nested.a[1] = 3;");
    EXPECT_TRUE(heap.truth("typeof copy.ptr === 'pointer' && copy.ptr === source.ptr"));
    EXPECT_TRUE(heap.truth("copy.ref.ptr === source.ref.ptr && copy.ref !== source.ref && copy.ref.name === 'r'"));
    EXPECT_EQ(heap.number("source.nested.a[1]"), 2);
    // Only the top level and ref keep handles; deeper ones go the JSON way.
    EXPECT_EQ(heap.eval("typeof Utils.deepCopyJson({inner: {ptr: testHandle(7)}}).inner.ptr"), "undefined");
    EXPECT_EQ(heap.eval("Utils.deepCopyJson(undefined)"), "undefined");
}

// The surrounding braces mark a string as code, so '1+1' comes back as text. The code sees the
// first argument under the name animation. A function is handed back uncalled.
TEST_F(UtilsTest, EvaluateVariableRunsOnlyCodeStrings) {
    EXPECT_EQ(heap.number("Utils.evaluateVariable({}, '{return 1+1;}')"), 2);
    EXPECT_EQ(heap.eval("Utils.evaluateVariable({}, '1+1')"), "1+1");
    EXPECT_EQ(heap.number("Utils.evaluateVariable({x: 4}, '{return animation.x * 2;}')"), 8);
    EXPECT_EQ(heap.number("Utils.evaluateVariable({}, new String('{return 3;}'))"), 3);
    EXPECT_TRUE(heap.truth("var f = function () { return 1; }; Utils.evaluateVariable({}, f) === f"));
    EXPECT_EQ(heap.number("Utils.evaluateVariable({}, 7)"), 7);
}

TEST_F(UtilsTest, CodeStringsCompileOnceAndAChangedStringIsCompiledAnew) {
    heap.eval("var definition = {x: 4, value: '{return animation.x * 2;}'};");
    // Sizes are compared with this starting value, as the cache need not be empty here.
    double before = heap.number("Utils.codeCacheSize");
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_EQ(heap.number("Utils.evaluateVariable(definition, definition.value)"), 8);
    }
    // Three frames with the same text add one entry. The definition is passed in at each run and
    // is not part of the compiled code, so sharing an entry between definitions gives each its own
    // result.
    EXPECT_EQ(heap.number("Utils.codeCacheSize"), before + 1);
    // The same text in another definition reads that definition.
    EXPECT_EQ(heap.number("Utils.evaluateVariable({x: 5}, definition.value)"), 10);
    heap.eval("definition.value = '{return animation.x * 3;}';");
    EXPECT_EQ(heap.number("Utils.evaluateVariable(definition, definition.value)"), 12);
    // Code that does not compile throws every time and is not kept.
    EXPECT_NE(heap.thrown("Utils.evaluateVariable({}, '{return (;}')"), "");
    EXPECT_NE(heap.thrown("Utils.evaluateVariable({}, '{return (;}')"), "");
    EXPECT_EQ(heap.number("Utils.codeCacheSize"), before + 2);
}

// Five different texts pass through a cache of two. The size stays within the limit, and '{return
// 0;}' still works at the end, since text no longer held is simply compiled again.
TEST_F(UtilsTest, CodeCacheStartsOverAtItsLimit) {
    heap.eval("Utils.CODE_CACHE_LIMIT = 2;");
    for (int i = 0; i < 5; i++) {
        std::string code = "'{return " + std::to_string(i) + ";}'";
        EXPECT_EQ(heap.number("Utils.evaluateVariable({}, " + code + ")"), i);
        EXPECT_LE(heap.number("Utils.codeCacheSize"), 2);
    }
    EXPECT_EQ(heap.number("Utils.evaluateVariable({}, '{return 0;}')"), 0);
}

TEST_F(UtilsTest, TimeRulesFillWhatIsMissingAndKeepWhatIsGiven) {
    struct Case {
        const char* object;
        double defaultStart, defaultDuration, start, duration, end;
    };
    // Given values win over defaults: with just end 9 and start 5 the duration is 4, not the
    // default 3. When all three are given they are kept even if they disagree, as in the last
    // case. The 999 passed as default end shows in no result, because a missing end is start plus
    // duration.
    const Case cases[] = {
        {"{start: 2, duration: 3}", 0, 0, 2, 3, 5},
        {"{start: 1, end: 4}", 0, 0, 1, 3, 4},
        {"{}", 5, 3, 5, 3, 8},
        {"{end: 9}", 5, 3, 5, 4, 9},
        {"{duration: 2}", 5, 3, 5, 2, 7},
        {"{start: 1, duration: 5, end: 2}", 0, 0, 1, 5, 2},
    };
    for (const Case& c : cases) {
        heap.eval(std::string("var o = ") + c.object + "; Utils.setTimeVariables(o, " + std::to_string(c.defaultStart) +
                  ", 999, " + std::to_string(c.defaultDuration) + ");");
        EXPECT_EQ(heap.number("o.start"), c.start) << c.object;
        EXPECT_EQ(heap.number("o.duration"), c.duration) << c.object;
        EXPECT_EQ(heap.number("o.end"), c.end) << c.object;
    }
}

// Without a converter the start falls back to the default 4, and with duration 1 the end is 5.
TEST_F(UtilsTest, StringTimeGoesThroughConvertTimeToSeconds) {
    heap.eval("var o = {start: '0:10'}; Utils.setTimeVariables(o, 4, undefined, 1);");
    EXPECT_EQ(heap.logged("loggerWarning"), std::vector<std::string>{"convertTimeToSeconds not implemented"});
    EXPECT_EQ(heap.number("o.start"), 4);
    EXPECT_EQ(heap.number("o.end"), 5);

    // The factor 1 turns the seconds into a number; without it, + would join text and '1:10' would
    // become '6010'.
    heap.eval("convertTimeToSeconds = function (t) { var p = t.split(':'); return p[0] * 60 + p[1] * 1; };"
              "var q = {start: '1:10', duration: '0:05'}; Utils.setTimeVariables(q, 0, undefined, 0);");
    EXPECT_EQ(heap.number("q.start"), 70);
    EXPECT_EQ(heap.number("q.end"), 75);
}

// The first entry starts at 5 with the default duration 0. After that the start comes from the
// previous end and the duration from the previous entry, giving 5-7 and 7-9. The last start is
// taken as written, even though 1 is before the animation begins.
TEST_F(UtilsTest, PrimitiveTimesChainFromTheAnimationStart) {
    heap.eval("var list = [{}, {duration: 2}, {}, {start: 1}]; Utils.preprocessTimeAnimation(5, 0, 20, list);");
    EXPECT_EQ(heap.eval("list.map(function (p) { return p.start + '-' + p.end; }).join(' ')"), "5-5 5-7 7-9 1-3");
}

TEST_F(UtilsTest, Predicates) {
    struct Case {
        const char* expression;
        bool expected;
    };
    // The pairs probe the borders: an object with a length is not an array, null is not an object,
    // numeric text counts as numeric but Infinity does not. For 'png' the suffix is longer than
    // the text, where comparing a not-found index of -1 with the length difference of -1 would
    // wrongly match.
    const Case cases[] = {
        {"Utils.isArray([])", true},          {"Utils.isArray({length: 0})", false},
        {"Utils.isArray(null)", false},       {"Utils.isObject(null)", false},
        {"Utils.isObject({})", true},         {"Utils.isEmptyObject({})", true},
        {"Utils.isEmptyObject({a: 1})", false}, {"Utils.isString(new String('a'))", true},
        {"Utils.isString(1)", false},         {"Utils.isFunction(Utils.clamp)", true},
        {"Utils.isNumeric('1.5')", true},     {"Utils.isNumeric('x')", false},
        {"Utils.isNumeric(Infinity)", false}, {"Utils.isVideo('clip.ogv')", true},
        {"Utils.isVideo('song.ogg')", true},  {"Utils.isVideo('image.png')", false},
        {"'file.png'.endsWith('.png')", true}, {"'png'.endsWith('.png')", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heap.truth(c.expression), c.expected) << c.expression;
    }
}

TEST_F(UtilsTest, NumbersAndProgress) {
    EXPECT_EQ(heap.number("Utils.clamp(1.5)"), 1);
    EXPECT_EQ(heap.number("Utils.clampRange(-3, -2, 2)"), -2);
    EXPECT_EQ(heap.number("Utils.mix(10, 20, 0.25)"), 12.5);
    heap.eval("testTime = 15;");
    // The arguments are start and duration: at time 15, (15 - 10) / 20 = 0.25. With duration 2 the
    // result 2.5 is cut to 1 unless the third argument is true.
    EXPECT_EQ(heap.number("Utils.calculateProgress(10, 20)"), 0.25);
    EXPECT_EQ(heap.number("Utils.calculateProgress(10, 2)"), 1);
    EXPECT_EQ(heap.number("Utils.calculateProgress(10, 2, true)"), 2.5);
    heap.eval("testRandomValue = 0.74;");
    // 0.74 * 4 = 2.96, rounded down to index 2. An empty array has no index to give.
    EXPECT_EQ(heap.number("Utils.getRandomArrayIndex(['a', 'b', 'c', 'd'])"), 2);
    EXPECT_EQ(heap.eval("Utils.getRandomArrayIndex([])"), "undefined");
}

TEST_F(UtilsTest, StackTraceNamesTheCallersInnermostFirst) {
    heap.eval("function outerStep() { innerStep(); }\n"
              "function innerStep() { Utils.debugPrintStackTrace(); }\n"
              "outerStep();");
    auto messages = heap.logged("loggerDebug");
    ASSERT_EQ(messages.size(), 1u);
    const std::string& trace = messages[0];
    EXPECT_EQ(trace.rfind("stack trace:\n\tstack: -3, function: innerStep, line: 2, info: {", 0), 0u) << trace;
    size_t inner = trace.find("function: innerStep");
    size_t outer = trace.find("function: outerStep, line: 1");
    // Needed before the comparison, because a missing outer name would be the largest possible
    // position and pass it.
    EXPECT_NE(outer, std::string::npos) << trace;
    EXPECT_LT(inner, outer);
    EXPECT_EQ(trace.find("debugPrintStackTrace"), std::string::npos) << trace;
}

}  // namespace
