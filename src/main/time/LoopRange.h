#pragma once
// The section the tool plays over and over: an in point, an out point and whether looping is on.
// The player applies it to the demo clock each frame; the editor's timeline and the keys set it.
// A range whose out point is not after its in point does not loop.

class LoopRange {
public:
    // Below this a range is a click, not a section.
    static constexpr double MIN_LENGTH = 0.05;

    double getIn() const { return in; }
    double getOut() const { return out; }
    bool isEnabled() const { return enabled; }
    // Loops only with a section to loop.
    bool isActive() const { return enabled && out - in >= MIN_LENGTH; }

    // Both ends at once, in either order; negative times and not-a-number become 0.
    void set(double a, double b);
    // One end at `seconds`; the other moves along when it would end up on the wrong side.
    void setIn(double seconds);
    void setOut(double seconds);
    void setEnabled(bool enabled_) { enabled = enabled_; }

    // Where the clock must go when it has passed the out point, the same distance past the in
    // point (a long frame does not lose its overshoot); a negative value when it stays.
    double wrap(double seconds) const;

private:
    double in = 0.0;
    double out = 0.0;
    bool enabled = false;
};
