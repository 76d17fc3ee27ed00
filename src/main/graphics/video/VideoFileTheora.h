#pragma once
// VideoFile on our own Theora decoder. The decoder reads the file from its path on a worker
// thread; this class asks it for the picture of a video time and uploads it into the texture.
// The stream cannot seek: going back more than half a second (or round a loop) starts
// decoding again from the beginning of the file.
//
// The texture is made by the first load and kept for the object's life: a reload re-specifies
// it, so every quad made earlier shows the new video and nothing is left behind.
//
// All of it runs on the main thread.

#include "graphics/video/TheoraDecoder.h"
#include "graphics/video/VideoFile.h"

#include <cstdint>
#include <memory>

class VideoFileTheora : public VideoFile {
public:
    enum CodecType { NONE = 0, THEORA = 1 };
    // The decoder and the picture the texture shows.
    struct Codec {
        std::unique_ptr<TheoraDecoder> decoder;
        std::unique_ptr<TheoraDecoder::Frame> frame;
    };

    explicit VideoFileTheora(std::string path);
    ~VideoFileTheora() override;

    bool isSupported() override;
    bool load() override;

    void setSpeed(double speed) override;
    void setFps(double fps) override;
    void setLoop(bool loop) override;
    void play() override;
    void setStartTime(float seconds) override;
    void setTime(float seconds) override;
    void stop() override;
    void pause() override;
    void draw() override;

    float getStartTime() const { return startTime; }
    float getPauseTime() const { return pauseTime; }
    float getLoopLength() const { return loopLength; }
    State getState() const { return state; }
    double getFps() const { return fps; }
    double getSpeed() const { return speed; }
    uint32_t getLastFrame() const { return lastFrame; }
    bool getLoop() const { return loop; }
    CodecType getCodecType() const { return codecType; }
    // Null before the first load.
    Codec* getCodec() const { return codec.get(); }

private:
    // Makes the picture for video time `t` current, decoding up to it; `restart` starts the
    // decoding again from the beginning when the current picture lies after `t`. False when
    // no decoder could be started.
    bool loadVideoTheoraFrame(double t, bool restart);
    bool videoRefreshFrame();
    void dropDecoder();
    void syncDecoderPause();
    double demoTime() const;

    float startTime = 0.0f;
    float pauseTime = 0.0f;
    float loopLength = 0.0f;
    State state = STOPPED;
    double fps = 0.0;
    double speed = 1.0;
    uint32_t lastFrame = 0;
    bool useAudio = false;
    bool loop = false;
    CodecType codecType = NONE;
    std::unique_ptr<Codec> codec;

    // Whether the last load succeeded: a video that failed keeps its last picture and does nothing.
    bool playable = false;
    // Set when loadVideoTheoraFrame made a new picture current.
    bool frameChanged = false;
    bool textureReady = false;
    // Laps of the loop completed at the last draw; a new lap restarts the decoding.
    double lap = 0.0;
    bool restartPending = false;
};
