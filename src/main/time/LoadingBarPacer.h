#pragma once
// Decides which loaded-resource reports redraw the loading bar. On a graphics card a bar frame
// costs a millisecond and every report redraws it. On a software renderer a full-size frame
// costs a tenth of a second or more, and a demo reporting twenty small files would spend most
// of its loading time drawing the bar: there the bar is redrawn only once the loading since
// its last frame took several times as long as that frame did.

#include <chrono>

class LoadingBarPacer {
public:
    using Clock = std::chrono::steady_clock;

    // Frames cheaper than this are always drawn: pacing them would save nothing a demo maker
    // could notice.
    static constexpr std::chrono::milliseconds CHEAP_FRAME{20};
    void setCheapFrame(Clock::duration cost) { cheapFrame = cost; }
    // Between two paced frames the loading runs at least this many times as long as a frame,
    // so the bar takes at most a fifth of the loading time.
    static constexpr int LOADING_PER_FRAME = 4;

    // A new round of loading: its first report draws at once.
    void restart() { framesDrawn = false; }
    bool frameDue(Clock::time_point now) const;
    void frameDrawn(Clock::time_point started, Clock::time_point finished);

private:
    Clock::duration cheapFrame = CHEAP_FRAME;
    bool framesDrawn = false;
    Clock::time_point lastFrameEnd;
    Clock::duration lastFrameCost{};
};
