/*
 * Times redraws by the cost frameDrawn last measured.
 */
#include "time/LoadingBarPacer.h"

bool LoadingBarPacer::frameDue(Clock::time_point now) const {
    if (!framesDrawn || lastFrameCost < cheapFrame) {
        return true;
    }
    // After a 100 ms frame, 400 ms must pass from its end.
    return now - lastFrameEnd >= LOADING_PER_FRAME * lastFrameCost;
}

void LoadingBarPacer::frameDrawn(Clock::time_point started, Clock::time_point finished) {
    framesDrawn = true;
    lastFrameEnd = finished;
    lastFrameCost = finished - started;
}
