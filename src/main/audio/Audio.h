#pragma once
// The audio output service: plays the demo's song through one device and serves as the
// audio clock (pause, setPosition and getTimeInSeconds come from MusicClock). AudioSdl implements it on SDL 2.

#include "time/MusicClock.h"

class AudioFile;

class Audio : public MusicClock {
public:
    // The single AudioSdl, created on first use.
    static Audio& getInstance();

    virtual ~Audio() = default;
    virtual bool init() = 0;
    virtual bool exit() = 0;
    virtual bool load(const char* filename) = 0;
    virtual bool play() = 0;
    virtual void stop() = 0;
    virtual double getSampleRate() = 0;
    virtual AudioFile* getAudioFile() = 0;
};
