#pragma once
// What a video export drives: the demo clock and whole frames drawn at the time the recorder
// set. It lives above the recorder; the player implements it and installs itself when it is
// made (Recorder::setTarget). Without a target nothing can be captured.

#include <string>

class Timer;

class CaptureTarget {
public:
    virtual ~CaptureTarget() = default;
    virtual Timer* getTimer() = 0;
    // One whole frame at the timer's current time (the recorder holds the timer paused there),
    // as the frame loop draws it (input, hot reload, the editor), without the loop's pacing.
    virtual void renderCaptureFrame() = 0;
    // The export's progress for the viewer (the window title); empty when it ended.
    virtual void showCaptureProgress(const std::string& text) = 0;
};
