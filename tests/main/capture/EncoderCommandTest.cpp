#include "capture/EncoderCommand.h"
#include "io/ProcessRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

EncoderValues values(const std::string& audioFile, const std::string& outputFile) {
    EncoderValues v;
    v.width = 192;
    v.height = 108;
    v.fps = 30.0;
    v.audioFile = audioFile;
    v.outputFile = outputFile;
    v.startTime = 10.0;
    v.duration = 2.5;
    return v;
}

}  // namespace

TEST(EncoderCommandTest, DefaultTemplateFillsEachPlaceholderInsideItsOwnArgument) {
    // A downloaded demo's song name that a shell would run as commands.
    const std::string song = "/demo/data/my song's \"best\"; $(touch pwned) `id` | rm -rf x.ogg";
    std::vector<std::string> arguments = EncoderCommand::build(EncoderCommand::DEFAULT_TEMPLATE, values(song, "out file.mp4"));
    std::vector<std::string> expected = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-y", "-f", "rawvideo",
                                         "-pixel_format", "rgb24", "-video_size", "192x108", "-framerate", "30.000000", "-i", "-",
                                         "-ss", "10.000000", "-t", "2.500000", "-i", song, "-c:a", "aac", "-b:a", "320k",
                                         "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-profile:v", "high",
                                         "-pix_fmt", "yuv420p", "-crf", "18", "-movflags", "+faststart", "out file.mp4"};
    EXPECT_EQ(arguments, expected);
}

TEST(EncoderCommandTest, PlaceholdersAndQuotingCases) {
    struct Case {
        const char* commandTemplate;
        EncoderValues values;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // Every occurrence, also several in one argument.
        {"enc <width>x<height>@<fps> <fps>", values("", "o"), {"enc", "192x108@30.000000", "30.000000"}},
        // Quotes in the template keep blanks inside one argument; the value goes inside it.
        {"enc \"--title=<outputFile> done\"", values("", "a b"), {"enc", "--title=a b done"}},
        // A value holding a placeholder's text is not expanded again; unknown names stay.
        {"enc <audioFile> <foo> <", values("<outputFile>", "x"), {"enc", "<outputFile>", "<foo>", "<"}},
        // An empty template is no command.
        {"", values("", "o"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandTemplate);
        EXPECT_EQ(EncoderCommand::build(c.commandTemplate, c.values), c.expected);
    }
    EncoderValues sixty = values("", "o");
    sixty.fps = 60.0;
    sixty.quality = 23;
    EXPECT_EQ(EncoderCommand::build("e <fps> <quality>", sixty), (std::vector<std::string>{"e", "60.000000", "23"}));
}

TEST(EncoderCommandTest, KnowsWhetherTheSongIsNeeded) {
    EXPECT_TRUE(EncoderCommand::needsAudioFile(EncoderCommand::DEFAULT_TEMPLATE));
    EXPECT_FALSE(EncoderCommand::needsAudioFile(EncoderCommand::SILENT_TEMPLATE));
}

TEST(EncoderCommandTest, DescriptionQuotesWhatAShellWouldSplit) {
    EXPECT_EQ(EncoderCommand::describe({"ffmpeg", "-i", "my song's.ogg", ""}), "ffmpeg -i 'my song'\\''s.ogg' ''");
    // What the log shows splits back into the same arguments.
    std::vector<std::string> arguments = {"a", "b c", "d'e", "$(x);"};
    EXPECT_EQ(ProcessRunner::splitArguments(EncoderCommand::describe(arguments)), arguments);
}
