#pragma once
// A video is an image whose texture shows the picture of an Ogg Theora file that belongs to the
// current demo time. Scripts set its start time (demo seconds at which the video's time 0
// lies), speed, frame rate and looping, play it, and call draw() every frame before drawing a
// quad made from it. VideoFileTheora implements it on our own decoder (TheoraDecoder).
//
// The demo clock is handed in by its owner, the player (setTimer); without one the demo time
// is 0. A slow decode may move that clock back and pause it while it waits.

#include "graphics/Image.h"

#include <string>

class Timer;

class VideoFile : public Image {
public:
    enum State { STOPPED = 0, PLAYING = 1, PAUSED = 2 };

    // A VideoFileTheora for the path, or null when its type is not supported.
    static VideoFile* newInstance(std::string path);
    static void setTimer(Timer* timer);
    static Timer* getTimer();

    explicit VideoFile(std::string path);

    virtual void setSpeed(double speed) = 0;
    virtual void setFps(double fps) = 0;
    virtual void setLoop(bool loop) = 0;
    virtual void play() = 0;
    virtual void setStartTime(float seconds) = 0;
    virtual void setTime(float seconds) = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    // Brings the texture to the picture of the current demo time.
    virtual void draw() = 0;
};
