#pragma once
// A video export asked for on the command line: the player renders it as soon as the demo is
// loaded and then quits. A file ending in ".rgb24", ".rgb" or ".raw" receives raw RGB frames;
// any other name is encoded by ffmpeg. A negative end time means the demo's end.

#include "capture/EncoderCommand.h"

#include <string>

struct ExportRequest {
    std::string file;
    double fps = 60.0;
    double startTime = 0.0;
    double endTime = -1.0;
    unsigned quality = EncoderValues::DEFAULT_QUALITY;
};
