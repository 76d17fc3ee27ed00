#pragma once
// What the demo timer needs from the music it follows: the playback position, and moving or
// pausing the music together with the demo clock. Audio implements it; the timer sits below
// the audio service and knows nothing else of it.

class MusicClock {
public:
    virtual ~MusicClock() = default;
    virtual void pause(bool pause) = 0;
    // Seconds from the start of the song.
    virtual void setPosition(double seconds) = 0;
    virtual double getTimeInSeconds() = 0;
};
