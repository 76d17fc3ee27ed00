#pragma once
// One video export: the demo rendered frame by frame at start + n / fps, independent of real
// time, each canvas picture read back and written as raw RGB frames to a file or piped into
// the encoder command (see EncoderCommand.h). Frame n shows exactly what the player draws at
// that demo time. The encoder's exit status decides whether the export succeeded; an encoder
// that dies ends the export with an error and never the player. Stopping (setStop, or the
// viewer's Escape) closes the output properly, so the frames written so far stay playable.
//
// The player owns at most one recorder; capture() runs the whole export on the main thread and
// drives the player's frames through the installed CaptureTarget.

#include "capture/EncoderCommand.h"

#include <memory>
#include <string>

class CaptureTarget;
class Fbo;

class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The player, which draws the frames; null removes it.
    static void setTarget(CaptureTarget* target);

    void setEncode(bool encode_) { encode = encode_; }
    void setEncodeCommand(std::string command) { encodeCommand = std::move(command); }
    void setFps(double fps_) { fps = fps_; }
    // The encoder's constant quality ("<quality>" in the command), x264's CRF scale.
    void setQuality(unsigned quality_) { quality = quality_; }
    void setRecordStartTime(double seconds) { recordStartTime = seconds; }
    void setRecordEndTime(double seconds) { recordEndTime = seconds; }
    // Where the video goes; empty (the default) names it after the canvas size in the working
    // directory: "engine_output_<w>x<h>.mp4" when encoding, "engine_rawvideo_<w>x<h>.rgb24".
    void setOutputFile(std::string file) { outputFile = std::move(file); }
    static std::string defaultOutputFile(bool encode, unsigned width, unsigned height);
    void setStop() { stop = true; }

    bool isRecording() const { return recording; }
    bool isEncode() const { return encode; }
    const std::string& getEncodeCommand() const { return encodeCommand; }
    double getFps() const { return fps; }
    double getRecordStartTime() const { return recordStartTime; }
    double getRecordEndTime() const { return recordEndTime; }
    double getCaptureFps() const { return captureFps; }
    double getOutputSize() const { return outputSize; }
    double getProgress() const { return progress; }
    // The file of the last capture.
    const std::string& getOutputFileUsed() const { return outputFileUsed; }
    unsigned getFramesWritten() const { return framesWritten; }
    // The last capture ended early because it was stopped or the viewer asked to quit.
    bool isCancelled() const { return cancelled; }

    // The number of frames an export of [start, end) at `fps` holds: frame n shows start + n /
    // fps, the last one before the end; 0 when the range or rate is not usable.
    static unsigned frameCount(double start, double end, double fps);

    // Runs the export; true when every frame reached the output and the output closed well
    // (the encoder exited with 0), also after a stop (the frames so far are in the file).
    bool capture(Fbo& fbo);

private:
    class Output;

    bool recording = false;
    bool stop = false;
    bool encode = false;
    std::string encodeCommand;
    double fps = 60.0;
    unsigned quality = EncoderValues::DEFAULT_QUALITY;
    double captureFps = 0.0;
    double progress = 0.0;
    double outputSize = 0.0;
    double recordStartTime = 0.0;
    double recordEndTime = 0.0;
    std::string outputFile;
    std::string outputFileUsed;
    unsigned framesWritten = 0;
    bool cancelled = false;
};
