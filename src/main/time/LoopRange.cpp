/*
 * The setters keep in from exceeding out, which wrap builds on.
 */
#include "time/LoopRange.h"

#include <cmath>

namespace {

double sane(double seconds) {
    return seconds > 0.0 && std::isfinite(seconds) ? seconds : 0.0;
}

}  // namespace

void LoopRange::set(double a, double b) {
    a = sane(a);
    b = sane(b);
    in = a < b ? a : b;
    out = a < b ? b : a;
}

void LoopRange::setIn(double seconds) {
    in = sane(seconds);
    if (out < in) {
        out = in;
    }
}

void LoopRange::setOut(double seconds) {
    out = sane(seconds);
    if (in > out) {
        in = out;
    }
}

double LoopRange::wrap(double seconds) const {
    if (!isActive() || !(seconds >= out)) {
        return -1.0;
    }
    // With in 2, out 5 and 12 seconds, fmod(7, 3) is 1, so the clock goes to 3.
    return in + std::fmod(seconds - out, out - in);
}
