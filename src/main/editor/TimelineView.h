#pragma once
// What the timeline shows, apart from drawing it: the span of demo time in view, how it maps to
// pixels, zooming around a point, panning, following the play marker, the ruler's ticks at the
// zoom level (seconds, or bars and beats when the demo has a tempo) and snapping to beats.
// The timeline panel reads it and turns the mouse into calls on it; tests drive it directly.

#include <string>
#include <vector>

struct TimelineTick {
    double seconds = 0.0;
    // A labelled tick is taller and carries its text.
    bool major = false;
    std::string label;
};

class TimelineView {
public:
    static constexpr double MIN_SPAN = 0.1;
    static constexpr int BEATS_PER_BAR = 4;

    // The demo's length; the first call shows all of it.
    void setLength(double seconds);
    double getStart() const { return start; }
    double getEnd() const { return end; }
    double getSpan() const { return end - start; }

    double timeAt(float x, float width) const;
    float xOf(double seconds, float width) const;

    // Zooms by `factor` (below 1 is in) keeping `seconds` where it is on screen.
    void zoomAround(double seconds, double factor);
    // Moves the view by `seconds`, within the demo; the view then stays where the user put it.
    void pan(double seconds);
    // While following, a play position that leaves the view turns the page to it.
    void follow(double playSeconds);
    void setFollowing(bool following_) { following = following_; }
    bool isFollowing() const { return following; }

    // Ticks for a ruler `width` pixels wide, labels at least `labelSpacing` pixels apart: in
    // seconds ("01:05.50"), or in bars ("17" on a bar, "17.3" on its third beat) with a tempo.
    std::vector<TimelineTick> secondTicks(float width, float labelSpacing) const;
    std::vector<TimelineTick> beatTicks(float width, float labelSpacing, double beatsPerMinute) const;

    // The beat nearest to `seconds`; `seconds` itself without a tempo.
    static double snapToBeat(double seconds, double beatsPerMinute);
    // "mm:ss.ff" (hundredths); negative times as 00:00.00.
    static std::string formatTime(double seconds);
    // "bar.beat", both counted from 1.
    static std::string formatBeat(double seconds, double beatsPerMinute);

private:
    void clampToLength();

    double length = 0.0;
    double start = 0.0;
    double end = 0.0;
    bool following = true;
    bool shown = false;
};
