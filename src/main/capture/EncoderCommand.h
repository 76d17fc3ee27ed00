#pragma once
// The video encoder's command: a template the user edits ("ffmpeg ... <outputFile>") made
// into the argument vector of the program to run. The template is split into arguments first
// (ProcessRunner::splitArguments) and the placeholders are filled in inside each argument
// afterwards, so a value (a song path with blanks, quotes, "$(...)" or ";") is always part of
// one argument and never read as command syntax. No shell ever sees it.

#include <string>
#include <vector>

struct EncoderValues {
    unsigned width = 0;
    unsigned height = 0;
    double fps = 60.0;
    // The song's path; empty when the demo has none.
    std::string audioFile;
    std::string outputFile;
    // The exported range: the song is cut to it, so a part of the demo gets its own music.
    double startTime = 0.0;
    double duration = 0.0;
    // x264's constant quality (CRF): 0 is lossless, 18 looks like the source, 51 is the worst.
    unsigned quality = DEFAULT_QUALITY;
    static constexpr unsigned DEFAULT_QUALITY = 18;
    static constexpr unsigned MAX_QUALITY = 51;
};

class EncoderCommand {
public:
    // ffmpeg reading raw RGB frames from its standard input, with the song as the audio track.
    static const char* const DEFAULT_TEMPLATE;
    // The same without an audio input, for demos without a song.
    static const char* const SILENT_TEMPLATE;

    // Whether the template asks for the song.
    static bool needsAudioFile(const std::string& commandTemplate);
    // The template's arguments with "<width>", "<height>", "<audioFile>", "<outputFile>",
    // "<fps>", "<startTime>", "<duration>" (numbers with six decimals, 60 becomes
    // "60.000000") and "<quality>" (a whole number) replaced wherever they occur.
    static std::vector<std::string> build(const std::string& commandTemplate, const EncoderValues& values);
    // The arguments joined for the log, each quoted where it holds a blank or a quote.
    static std::string describe(const std::vector<std::string>& arguments);
};
