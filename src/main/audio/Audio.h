#pragma once
// The audio output service: plays the demo's song through one device and serves as the
// audio clock. AudioSdl implements it on SDL 2.

class AudioFile;

class Audio {
public:
    // The single AudioSdl, created on first use.
    static Audio& getInstance();

    virtual ~Audio() = default;
    virtual bool init() = 0;
    virtual bool exit() = 0;
    virtual void pause(bool pause) = 0;
    virtual bool load(const char* filename) = 0;
    virtual bool play() = 0;
    virtual void stop() = 0;
    // Seconds from the start of the song.
    virtual void setPosition(double seconds) = 0;
    virtual double getTimeInSeconds() = 0;
    virtual double getSampleRate() = 0;
    virtual AudioFile* getAudioFile() = 0;
};
