#include "capture/EncoderCommand.h"

#include "io/ProcessRunner.h"

#include <cstdio>

// H.264 High in yuv420p is what browsers, phones and video sites play (from rgb24 ffmpeg would
// choose High 4:4:4, which most of them refuse); 4:2:0 needs even sizes, so an odd canvas gets
// one black row or column. ffmpeg's banner and per-frame statistics would interleave with the
// engine's own progress line; its errors still reach the terminal.
const char* const EncoderCommand::DEFAULT_TEMPLATE =
    "ffmpeg -hide_banner -nostats -loglevel error -y -f rawvideo -pixel_format rgb24 -video_size <width>x<height> -framerate <fps> -i - "
    "-ss <startTime> -t <duration> -i <audioFile> -c:a aac -b:a 320k -vf pad=ceil(iw/2)*2:ceil(ih/2)*2 -c:v libx264 -profile:v high "
    "-pix_fmt yuv420p -crf <quality> -movflags +faststart <outputFile>";

const char* const EncoderCommand::SILENT_TEMPLATE =
    "ffmpeg -hide_banner -nostats -loglevel error -y -f rawvideo -pixel_format rgb24 -video_size <width>x<height> -framerate <fps> -i - "
    "-vf pad=ceil(iw/2)*2:ceil(ih/2)*2 -c:v libx264 -profile:v high -pix_fmt yuv420p -crf <quality> -movflags +faststart <outputFile>";

bool EncoderCommand::needsAudioFile(const std::string& commandTemplate) {
    return commandTemplate.find("<audioFile>") != std::string::npos;
}

std::vector<std::string> EncoderCommand::build(const std::string& commandTemplate, const EncoderValues& values) {
    char fps[64];
    snprintf(fps, sizeof(fps), "%f", values.fps);
    char startTime[64];
    snprintf(startTime, sizeof(startTime), "%f", values.startTime);
    char duration[64];
    snprintf(duration, sizeof(duration), "%f", values.duration);
    std::vector<std::string> arguments = ProcessRunner::splitArguments(commandTemplate);
    for (std::string& argument : arguments) {
        // One pass per placeholder over the template's text only: each is looked for in what
        // the earlier ones left, and inserted values are skipped.
        std::string result;
        size_t position = 0;
        while (position < argument.size()) {
            size_t open = argument.find('<', position);
            if (open == std::string::npos) {
                result.append(argument, position, std::string::npos);
                break;
            }
            result.append(argument, position, open - position);
            size_t close = argument.find('>', open);
            std::string name = close == std::string::npos ? "" : argument.substr(open, close - open + 1);
            std::string value;
            bool known = true;
            if (name == "<width>") {
                value = std::to_string(values.width);
            } else if (name == "<height>") {
                value = std::to_string(values.height);
            } else if (name == "<audioFile>") {
                value = values.audioFile;
            } else if (name == "<outputFile>") {
                value = values.outputFile;
            } else if (name == "<fps>") {
                value = fps;
            } else if (name == "<startTime>") {
                value = startTime;
            } else if (name == "<duration>") {
                value = duration;
            } else if (name == "<quality>") {
                value = std::to_string(values.quality);
            } else {
                known = false;
            }
            if (known) {
                result += value;
                position = close + 1;
            } else {
                result += '<';
                position = open + 1;
            }
        }
        argument = result;
    }
    return arguments;
}

std::string EncoderCommand::describe(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty()) {
            text += ' ';
        }
        if (argument.empty() || argument.find_first_of(" \t'\"\\$;&|<>()") != std::string::npos) {
            text += '\'';
            for (char c : argument) {
                if (c == '\'') {
                    text += "'\\''";
                } else {
                    text += c;
                }
            }
            text += '\'';
        } else {
            text += argument;
        }
    }
    return text;
}
