#include "capture/Recorder.h"

#include "Logger.h"
#include "Settings.h"
#include "audio/Audio.h"
#include "audio/AudioFile.h"
#include "base/SystemTime.h"
#include "capture/CaptureTarget.h"
#include "capture/EncoderCommand.h"
#include "capture/ExportProgress.h"
#include "graphics/Fbo.h"
#include "graphics/FrameReadback.h"
#include "io/ProcessRunner.h"
#include "time/Timer.h"
#include "ui/Input.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

CaptureTarget* captureTarget = nullptr;

// Frames whose time lies closer than this to the end are not part of the export: 2.0 seconds
// at 30 fps holds 60 frames even where 60 / 30 does not come out exact.
constexpr double END_TOLERANCE_FRAMES = 1e-6;

// How often the window title and the log tell the progress, in wall-clock milliseconds.
constexpr uint64_t TITLE_INTERVAL_MS = 250;
constexpr uint64_t LOG_INTERVAL_MS = 5000;


}  // namespace

// Where the frames go: the encoder's standard input or a raw file. Frames are written on a
// thread of their own, so the next frame is drawn and read back while the encoder takes the
// last one; at most QUEUED_FRAMES wait, which keeps memory bounded and the export in step
// with the encoder.
class Recorder::Output {
public:
    static constexpr size_t QUEUED_FRAMES = 2;

    explicit Output(double fps_, double startTime_) : fps(fps_), startTime(startTime_) {}

    bool openEncoder(const std::vector<std::string>& arguments) {
        encoder = std::make_unique<ProcessRunner>();
        if (!encoder->start(arguments)) {
            return false;
        }
        startWriter();
        return true;
    }

    bool openFile(const std::string& name) {
        file = fopen(name.c_str(), "wb");
        if (file == nullptr) {
            return false;
        }
        startWriter();
        return true;
    }

    // Hands the frame to the writer (`frame` gets an emptied buffer back); false once a write
    // has failed.
    bool write(std::vector<unsigned char>& frame) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this]() { return queue.size() < QUEUED_FRAMES || failed; });
        if (failed) {
            return false;
        }
        queue.push_back(std::move(frame));
        frame = std::vector<unsigned char>();
        if (!spare.empty()) {
            frame.swap(spare.back());
            spare.pop_back();
        }
        changed.notify_all();
        return true;
    }

    // Writes what is queued, closes the output (the encoder finalises its file on the end of
    // its input) and reports whether everything ended well.
    bool close(std::string& failure) {
        bool ok = stopWriter();
        if (!ok) {
            failure = "a frame could not be written";
        }
        if (encoder) {
            int code = encoder->finish();
            encoder.reset();
            if (code != 0) {
                // A pipe that closed early is explained by how the encoder ended.
                failure += std::string(ok ? "" : ", ") + "encoder exit code " + std::to_string(code);
                ok = false;
            }
        }
        if (file != nullptr) {
            if (fclose(file) != 0 && ok) {
                failure = std::string("closing the file failed: ") + strerror(errno);
                ok = false;
            }
            file = nullptr;
        }
        return ok;
    }

    unsigned getWritten() const { return written.load(); }

    ~Output() {
        std::string ignored;
        close(ignored);
    }

private:
    void startWriter() {
        writer = std::thread([this]() { writeQueued(); });
    }

    bool stopWriter() {
        if (writer.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                done = true;
            }
            changed.notify_all();
            writer.join();
        }
        std::lock_guard<std::mutex> lock(mutex);
        return !failed;
    }

    void writeQueued() {
        for (;;) {
            std::vector<unsigned char> frame;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this]() { return !queue.empty() || done; });
                if (queue.empty()) {
                    return;
                }
                frame = std::move(queue.front());
                queue.pop_front();
            }
            bool ok = writeOne(frame);
            std::lock_guard<std::mutex> lock(mutex);
            if (!ok) {
                failed = true;
                // What is still queued has nowhere to go.
                queue.clear();
            }
            spare.push_back(std::move(frame));
            changed.notify_all();
            if (!ok) {
                return;
            }
        }
    }

    bool writeOne(const std::vector<unsigned char>& frame) {
        bool ok;
        size_t count = frame.size();
        if (encoder) {
            // A closed pipe (the encoder quit) fails here; SIGPIPE is held off by the runner.
            ok = encoder->write(frame.data(), frame.size());
            count = ok ? frame.size() : 0;
        } else {
            count = fwrite(frame.data(), 1, frame.size(), file);
            // Handed to the system at once, so a reader of the file sees whole frames.
            ok = count == frame.size() && fflush(file) == 0;
        }
        if (!ok) {
            LOG_WARNING("Could not successfully write frame! captureTime:%.3f, ret:%d, rawFrameSize:%d", startTime + written.load() / fps,
                        static_cast<int>(count), static_cast<int>(frame.size()));
            return false;
        }
        written++;
        return true;
    }

    std::unique_ptr<ProcessRunner> encoder;
    FILE* file = nullptr;
    const double fps;
    const double startTime;
    std::thread writer;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<unsigned char>> queue;
    std::vector<std::vector<unsigned char>> spare;
    bool done = false;
    bool failed = false;
    std::atomic<unsigned> written{0};
};

void Recorder::setTarget(CaptureTarget* target) {
    captureTarget = target;
}

Recorder::Recorder() : recordEndTime(Settings::demo.length) {}

Recorder::~Recorder() = default;

unsigned Recorder::frameCount(double start, double end, double fps) {
    if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(fps) || fps <= 0.0 || start < 0.0 || end <= start) {
        return 0;
    }
    double frames = std::ceil((end - start) * fps - END_TOLERANCE_FRAMES);
    // More than a day at 1000 fps is no export anyone means, and would overflow the count.
    if (frames <= 0.0 || frames > 1e8) {
        return 0;
    }
    return static_cast<unsigned>(frames);
}

std::string Recorder::defaultOutputFile(bool encode, unsigned width, unsigned height) {
    char name[96];
    snprintf(name, sizeof(name), encode ? "engine_output_%ux%u.mp4" : "engine_rawvideo_%ux%u.rgb24", width, height);
    return name;
}

bool Recorder::capture(Fbo& fbo) {
    stop = false;
    cancelled = false;
    if (recording) {
        LOG_WARNING("Can't capture, recording on-going");
        return false;
    }
    if (captureTarget == nullptr || captureTarget->getTimer() == nullptr) {
        LOG_WARNING("Can't capture, no player to draw the frames");
        return false;
    }
    // A length of 0 or less, an end before the start or a rate of 0 would divide by zero
    // below or never reach the end.
    unsigned frames = frameCount(recordStartTime, recordEndTime, fps);
    if (frames == 0) {
        LOG_WARNING("Can't capture, nothing to export. startTime:%.3f, endTime:%.3f, fps:%.3f", recordStartTime, recordEndTime, fps);
        return false;
    }
    unsigned width = fbo.getWidth();
    unsigned height = fbo.getHeight();
    if (width == 0 || height == 0) {
        LOG_WARNING("Can't capture, the frame buffer has no size. fbo:'%s'", fbo.getName().c_str());
        return false;
    }

    outputFileUsed = outputFile.empty() ? defaultOutputFile(encode, width, height) : outputFile;

    Output output(fps, recordStartTime);
    if (encode) {
        EncoderValues values;
        values.width = width;
        values.height = height;
        values.fps = fps;
        values.outputFile = outputFileUsed;
        values.startTime = recordStartTime;
        values.duration = frames / fps;
        values.quality = quality;
        AudioFile* song = Audio::getInstance().getAudioFile();
        if (song != nullptr) {
            values.audioFile = song->getFilePath();
        }
        if (EncoderCommand::needsAudioFile(encodeCommand) && song == nullptr) {
            LOG_WARNING("No audio file found, but it's required by the capture");
            return false;
        }
        std::vector<std::string> arguments = EncoderCommand::build(encodeCommand, values);
        std::string described = EncoderCommand::describe(arguments);
        if (!output.openEncoder(arguments)) {
            LOG_WARNING("Could not encode with ffmpeg. command:'%s'", described.c_str());
            return false;
        }
        LOG_INFO("Encoding video. command:'%s'", described.c_str());
    } else if (!output.openFile(outputFileUsed)) {
        LOG_WARNING("Could not write video! file:'%s', error:'%s'", outputFileUsed.c_str(), strerror(errno));
        return false;
    }

    std::unique_ptr<FrameReadback> readback = FrameReadback::newInstance();
    std::vector<unsigned char> frame;
    const size_t frameSize = static_cast<size_t>(width) * height * 3;

    recording = true;
    framesWritten = 0;
    unsigned framesQueued = 0;
    outputSize = 0.0;
    progress = 0.0;
    captureFps = 0.0;
    uint64_t startMillis = SystemTime::getTimeInMillis();
    uint64_t lastTitle = 0;
    uint64_t lastLog = startMillis;
    ExportProgress terminal = ExportProgress::forStandardError();

    Timer& timer = *captureTarget->getTimer();
    bool wasPaused = timer.isPause();
    double resumeSeconds = timer.getTimeInSeconds();
    timer.pause(true);
    LOG_INFO("Capturing video. file:'%s', frames:%u, fps:%.2f, startTime:%.2f, endTime:%.2f, size:%ux%u", outputFileUsed.c_str(),
             frames, fps, recordStartTime, recordEndTime, width, height);

    bool failed = false;
    // Writes the oldest picture read back; false ends the export with failure.
    auto writeOldest = [&]() -> bool {
        unsigned frameWidth = 0;
        unsigned frameHeight = 0;
        if (!readback->collect(frame, true, frameWidth, frameHeight) || frame.size() != frameSize) {
            LOG_WARNING("Could not read frame back! frame:%u, size:%ux%u", framesQueued, frameWidth, frameHeight);
            return false;
        }
        if (!output.write(frame)) {
            return false;
        }
        framesQueued++;
        outputSize += static_cast<double>(frameSize) / 1024.0 / 1024.0;
        return true;
    };

    for (unsigned n = 0; n < frames && !failed; n++) {
        if (stop || Input::getInstance().isUserExit()) {
            cancelled = true;
            break;
        }
        // Whatever happened during the last frame (a key that moved or resumed the clock), this
        // frame shows exactly its own time.
        timer.pause(true);
        timer.setTimeInSeconds(recordStartTime + n / fps);
        captureTarget->renderCaptureFrame();
        // The picture of this frame is copied while the next one is drawn.
        if (!readback->request(fbo)) {
            LOG_WARNING("Could not read frame back! frame:%u", n);
            failed = true;
            break;
        }
        if (readback->getPending() > 1 && !writeOldest()) {
            failed = true;
            break;
        }

        uint64_t now = SystemTime::getTimeInMillis();
        double elapsed = static_cast<double>(now - startMillis) / 1000.0;
        progress = static_cast<double>(n + 1) / frames;
        captureFps = elapsed > 0.0 ? (n + 1) / elapsed : 0.0;
        std::string described = "Exporting " + ExportProgress::describe(n + 1, frames, captureFps);
        if (now - lastTitle >= TITLE_INTERVAL_MS) {
            lastTitle = now;
            captureTarget->showCaptureProgress(described);
        }
        if (now - lastLog >= LOG_INTERVAL_MS) {
            lastLog = now;
            LOG_INFO("%s", described.c_str());
        }
        terminal.update(n + 1, frames, captureFps, now);
    }
    terminal.finish();
    // The frames drawn and read are written even when the export was stopped.
    while (!failed && readback->getPending() > 0) {
        if (!writeOldest()) {
            failed = true;
        }
    }

    std::string closeFailure;
    if (!output.close(closeFailure)) {
        LOG_WARNING("Capturing failed: %s. file:'%s'", closeFailure.c_str(), outputFileUsed.c_str());
        failed = true;
    }
    framesWritten = output.getWritten();
    recording = false;
    double capturingTime = static_cast<double>(SystemTime::getTimeInMillis() - startMillis) / 1000.0;
    captureTarget->showCaptureProgress("");

    if (!failed && cancelled) {
        LOG_INFO("Video capture stopped. file:'%s' frames:%u of %u, fps:%.2f, startTime:%.2f, rawOutputSize: %.2f MB, capturingTime:%.2f "
                 "seconds",
                 outputFileUsed.c_str(), framesWritten, frames, fps, recordStartTime, outputSize, capturingTime);
    } else if (!failed) {
        LOG_INFO("Captured video! file:'%s' frames:%u, fps:%.2f, startTime:%.2f, endTime:%.2f, rawOutputSize: %.2f MB, "
                 "capturingTime:%.2f seconds",
                 outputFileUsed.c_str(), framesWritten, fps, recordStartTime, recordEndTime, outputSize, capturingTime);
    }

    timer.setTimeInSeconds(resumeSeconds);
    if (!wasPaused) {
        timer.pause(false);
    }
    return !failed;
}
