/*
 * Checks how ProcessRunner splits a command line, runs a program to its end, and feeds one that
 * keeps running. run() does everything in one call, whereas a started program follows the order
 * start(), write(), finish(). The tests launch ordinary Unix tools such as sh, dd and head, which
 * must be installed.
 */
#include "io/ProcessRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
struct SplitCase {
    const char* name;
    const char* commandLine;
    Arguments arguments;
};

class SplitArgumentsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitArgumentsTest, BlanksSeparateQuotesGroupNothingExpands) {
    EXPECT_EQ(ProcessRunner::splitArguments(GetParam().commandLine), GetParam().arguments);
}

// A backslash joins a blank to its argument outside quotes but is plain text inside single quotes.
// Quotes with nothing between them still produce an argument, so "a '' b" gives three, whereas an
// empty line gives none.
INSTANTIATE_TEST_SUITE_P(
    Templates, SplitArgumentsTest,
    ::testing::Values(
        SplitCase{"Default", "glslangValidator -d -S <type> <file>", {"glslangValidator", "-d", "-S", "<type>", "<file>"}},
        SplitCase{"ExtraBlanks", "  a \t b  ", {"a", "b"}},
        SplitCase{"Empty", "", {}},
        SplitCase{"DoubleQuotes", "\"/opt/my tools/validator\" -S \"<file>\"", {"/opt/my tools/validator", "-S", "<file>"}},
        SplitCase{"SingleQuotesKeepBackslash", "a 'b\\ c' d", {"a", "b\\ c", "d"}},
        SplitCase{"EscapedBlank", "my\\ program x", {"my program", "x"}},
        SplitCase{"EmptyQuotedArgument", "a '' b", {"a", "", "b"}},
        SplitCase{"ShellSyntaxIsText", "a; rm -rf x | y > z $(w) `v`", {"a;", "rm", "-rf", "x", "|", "y", ">", "z", "$(w)", "`v`"}},
        SplitCase{"EscapedQuoteInDoubleQuotes", "\"say \\\"hi\\\"\"", {"say \"hi\""}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(ProcessRunnerTest, ExitCodesAndCapturedOutput) {
    // The old text shows that run() replaces the output rather than appending to it, even when the
    // program prints nothing.
    std::string output = "stale";
    EXPECT_EQ(ProcessRunner::run({"true"}, &output), 0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(ProcessRunner::run({"false"}), 1);
    EXPECT_EQ(ProcessRunner::run({"sh", "-c", "echo to-stdout; echo to-stderr >&2; exit 7"}, &output), 7);
    EXPECT_EQ(output, "to-stdout\n");
    // A signal ends it: 128 + the signal's number, as shells report it.
    EXPECT_EQ(ProcessRunner::run({"sh", "-c", "kill -TERM $$"}), 128 + 15);
    // More than one read's worth of output arrives whole.
    EXPECT_EQ(ProcessRunner::run({"sh", "-c", "head -c 100000 /dev/zero | tr '\\0' x"}, &output), 0);
    EXPECT_EQ(output, std::string(100000, 'x'));
    // Its standard input is empty, so a program reading it does not wait.
    EXPECT_EQ(ProcessRunner::run({"cat"}, &output), 0);
    EXPECT_EQ(output, "");
}

TEST(ProcessRunnerTest, ProgramsThatCannotStartAreReportedAsSuch) {
    std::string output;
    EXPECT_EQ(ProcessRunner::run({"engine-test-no-such-program-anywhere"}, &output), ProcessRunner::START_FAILED);
    EXPECT_EQ(ProcessRunner::run({}), ProcessRunner::START_FAILED);
    EXPECT_EQ(ProcessRunner::run({""}), ProcessRunner::START_FAILED);
    test::TempDir dir;
    // The script itself is valid; only the missing execute permission keeps it from starting.
    test::writeFile(dir.file("not-executable"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(ProcessRunner::run({dir.file("not-executable")}), ProcessRunner::START_FAILED);
}

TEST(ProcessRunnerTest, ArgumentsReachTheProgramUntouched) {
    test::TempDir dir;
    // Everything a shell would act on, passed as plain text.
    std::string tricky = "a b; touch " + dir.file("pwned") + " 'q' \"d\" $(touch " + dir.file("pwned2") + ") `id` > " +
                         dir.file("redirected") + " | cat &";
    std::string output;
    // printf joins its two arguments with a bar, so the output shows exactly what arrived,
    // including a "*" that was not expanded to file names.
    EXPECT_EQ(ProcessRunner::run({"printf", "%s|%s", tricky, "*"}, &output), 0);
    EXPECT_EQ(output, tricky + "|*");
    EXPECT_FALSE(test::fileExists(dir.file("pwned")));
    EXPECT_FALSE(test::fileExists(dir.file("pwned2")));
    EXPECT_FALSE(test::fileExists(dir.file("redirected")));
}

TEST(ProcessRunnerTest, StartedProgramReadsWhatIsWritten) {
    test::TempDir dir;
    std::string target = dir.file("frames.raw");
    ProcessRunner runner;
    ASSERT_TRUE(runner.start({"dd", "of=" + target, "status=none"}));
    EXPECT_TRUE(runner.isRunning());
    // A second start is refused while a program runs, and the first one goes on undisturbed: the
    // frames written below still reach it.
    EXPECT_FALSE(runner.start({"true"}));
    std::string frame(4096, 'f');
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(runner.write(frame.data(), frame.size()));
    }
    // dd ends when its input does, so finish() has to close the pipe before waiting. Only after
    // that is the target complete, with 3 * 4096 = 12288 bytes.
    EXPECT_EQ(runner.finish(), 0);
    EXPECT_FALSE(runner.isRunning());
    EXPECT_EQ(test::readFile(target), frame + frame + frame);
    EXPECT_FALSE(runner.write("x", 1));
    EXPECT_EQ(runner.finish(), ProcessRunner::START_FAILED);
}

TEST(ProcessRunnerTest, WritingToAProgramThatQuitFailsWithoutEndingThisProcess) {
    ProcessRunner runner;
    // Reads one byte and exits: the rest of the writes hit a closed pipe.
    ASSERT_TRUE(runner.start({"head", "-c", "1"}));
    // One MiB is more than the pipe can buffer, so a write cannot succeed just by being stored.
    // Writing to a closed pipe raises SIGPIPE, which ends a process by default; here it must come
    // back as false.
    std::string big(1 << 20, 'z');
    bool written = true;
    for (int i = 0; i < 8 && written; i++) {
        written = runner.write(big.data(), big.size());
    }
    EXPECT_FALSE(written);
    // head did its job, so its exit code is 0 even though the writes failed.
    EXPECT_EQ(runner.finish(), 0);
    EXPECT_FALSE(runner.start({"engine-test-no-such-program-anywhere"}));
}

}  // namespace
