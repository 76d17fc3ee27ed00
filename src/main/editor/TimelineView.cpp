/*
 * Keeps the span of demo time in view and converts between it and pixels, with no drawing of its
 * own. Zooming, panning and following each move the span and then pass it through clampToLength,
 * which holds it inside the demo and no shorter than MIN_SPAN. Until setLength has been called the
 * span is empty: the conversions fall back to fixed values and the tick lists come back empty. The
 * ruler ticks are computed afresh from the span on each call.
 */
#include "editor/TimelineView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The longest view: the whole demo, or a few seconds of one without a length.
double viewLimit(double length) {
    // The result is above MIN_SPAN in both cases, which the std::clamp calls below rely on: their
    // upper bound must not be under the lower one.
    return length > TimelineView::MIN_SPAN ? length : 10.0;
}

}  // namespace

void TimelineView::setLength(double seconds) {
    // Negative, NaN and infinite lengths all become 0, meaning no known length.
    length = seconds > 0.0 && std::isfinite(seconds) ? seconds : 0.0;
    // Later calls leave the zoom and position alone and only pull the view back inside a changed
    // length, so this can be called every frame.
    if (!shown) {
        shown = true;
        start = 0.0;
        end = viewLimit(length);
    }
    clampToLength();
}

// An x outside the width gives a time outside the view; callers clamp if they need to. With 10 to
// 20 s in view over 500 pixels, x 250 is 15 s.
double TimelineView::timeAt(float x, float width) const {
    if (!(width > 0.0f)) {
        return start;
    }
    return start + (end - start) * static_cast<double>(x) / static_cast<double>(width);
}

// The inverse of timeAt, likewise unclamped: in a view of 10 to 20 s over 500 pixels, 25 s lies at
// 750.
float TimelineView::xOf(double seconds, float width) const {
    double span = end - start;
    return span > 0.0 ? static_cast<float>((seconds - start) / span * static_cast<double>(width)) : 0.0f;
}

void TimelineView::zoomAround(double seconds, double factor) {
    if (!(factor > 0.0) || !std::isfinite(factor)) {
        return;
    }
    double span = std::clamp((end - start) * factor, MIN_SPAN, viewLimit(length));
    // The point's share of the view is kept. Zooming 0 to 10 s by 0.5 around 4 s gives a span of 5
    // and a share of 0.4, so the view becomes 2 to 7 s. At the demo's ends the clamp wins and the
    // point may shift.
    double share = end > start ? (seconds - start) / (end - start) : 0.0;
    start = seconds - share * span;
    end = start + span;
    clampToLength();
}

void TimelineView::pan(double seconds) {
    if (!std::isfinite(seconds)) {
        return;
    }
    start += seconds;
    end += seconds;
    // Otherwise follow would turn the view back to the play position on its next call.
    following = false;
    clampToLength();
}

void TimelineView::follow(double playSeconds) {
    if (!following || (playSeconds >= start && playSeconds <= end)) {
        return;
    }
    double span = end - start;
    // Going forward the play position lands a tenth into the new page, going backward a tenth
    // before its end. A view of 0 to 10 s with the play position at 10.5 becomes 9.5 to 19.5.
    start = playSeconds < start ? playSeconds - span * 0.9 : playSeconds - span * 0.1;
    end = start + span;
    clampToLength();
}

void TimelineView::clampToLength() {
    double span = std::clamp(end - start, MIN_SPAN, viewLimit(length));
    double last = viewLimit(length);
    // The span is at most the limit, so pulling it back from the end cannot push the start below
    // zero: with a limit of 60, a view of 55 to 65 becomes 50 to 60.
    if (start + span > last) {
        start = last - span;
    }
    if (start < 0.0) {
        start = 0.0;
    }
    end = start + span;
}

std::vector<TimelineTick> TimelineView::secondTicks(float width, float labelSpacing) const {
    static const double steps[] = {0.01, 0.02, 0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
    std::vector<TimelineTick> ticks;
    if (!(width > 0.0f) || end <= start) {
        return ticks;
    }
    double secondsPerPixel = (end - start) / static_cast<double>(width);
    // The coarsest step stays if none leaves enough room. For 60 s over 600 pixels and a spacing
    // of 90, the 10 s step is the first to fit, at 100 pixels, with minor ticks every 2 s.
    double labelStep = steps[std::size(steps) - 1];
    for (double step : steps) {
        if (step / secondsPerPixel >= static_cast<double>(labelSpacing)) {
            labelStep = step;
            break;
        }
    }
    // Five minor ticks to a label.
    double minorStep = labelStep / 5.0;
    // Ticks are whole multiples counted from time zero, so they stay on the same times while the
    // view pans, and no rounding error adds up.
    long first = static_cast<long>(std::floor(start / minorStep));
    long last = static_cast<long>(std::ceil(end / minorStep));
    for (long i = first; i <= last && ticks.size() < 4096; i++) {
        double seconds = static_cast<double>(i) * minorStep;
        if (seconds < start || seconds > end) {
            continue;
        }
        TimelineTick tick;
        tick.seconds = seconds;
        double labels = seconds / labelStep;
        // Steps such as 0.01 are not exact in binary, so a multiple is recognised within a
        // tolerance.
        tick.major = std::fabs(labels - std::round(labels)) < 1e-6;
        if (tick.major) {
            tick.label = formatTime(seconds);
        }
        ticks.push_back(tick);
    }
    return ticks;
}

std::vector<TimelineTick> TimelineView::beatTicks(float width, float labelSpacing, double beatsPerMinute) const {
    std::vector<TimelineTick> ticks;
    if (!(beatsPerMinute > 0.0) || !std::isfinite(beatsPerMinute) || !(width > 0.0f) || end <= start) {
        return ticks;
    }
    double beat = 60.0 / beatsPerMinute;
    double pixelsPerBeat = static_cast<double>(width) / ((end - start) / beat);
    // Labels every beat, bar, or power of two of bars, whichever first leaves room for them.
    double labelBeats = 1.0;
    // At 120 beats per minute, 60 s over 600 pixels gives 5 pixels a beat; a spacing of 45 then
    // takes 1, 4, 8 and stops at 16 beats, 80 pixels. The upper bound ends the loop however small
    // a beat gets.
    while (labelBeats * pixelsPerBeat < static_cast<double>(labelSpacing) && labelBeats < 1e6) {
        labelBeats = labelBeats < BEATS_PER_BAR ? BEATS_PER_BAR : labelBeats * 2.0;
    }
    // Minor ticks on beats where they are 6 pixels apart, else on the bars.
    double minorBeats = pixelsPerBeat >= 6.0 ? 1.0 : (pixelsPerBeat * BEATS_PER_BAR >= 6.0 ? BEATS_PER_BAR : labelBeats);
    long first = static_cast<long>(std::floor(start / beat / minorBeats));
    long last = static_cast<long>(std::ceil(end / beat / minorBeats));
    for (long i = first; i <= last && ticks.size() < 4096; i++) {
        double beats = static_cast<double>(i) * minorBeats;
        double seconds = beats * beat;
        if (seconds < start || seconds > end) {
            continue;
        }
        TimelineTick tick;
        tick.seconds = seconds;
        double labels = beats / labelBeats;
        tick.major = std::fabs(labels - std::round(labels)) < 1e-6;
        if (tick.major) {
            // A bar's own tick is its number alone.
            std::string full = formatBeat(seconds, beatsPerMinute);
            tick.label = full.size() > 2 && full.compare(full.size() - 2, 2, ".1") == 0 ? full.substr(0, full.size() - 2) : full;
        }
        ticks.push_back(tick);
    }
    return ticks;
}

double TimelineView::snapToBeat(double seconds, double beatsPerMinute) {
    if (!(beatsPerMinute > 0.0) || !std::isfinite(beatsPerMinute)) {
        return seconds;
    }
    double beat = 60.0 / beatsPerMinute;
    // At 120 beats per minute 1.3 s is 2.6 beats, which rounds to 3 and gives 1.5 s.
    return std::max(0.0, std::round(seconds / beat) * beat);
}

std::string TimelineView::formatTime(double seconds) {
    // Rounding comes before splitting into fields, so 59.996 s reads 01:00.00 and not 00:60.00.
    // Minutes run on past 59.
    long hundredths = seconds > 0.0 && std::isfinite(seconds) ? std::lround(seconds * 100.0) : 0;
    char text[32];
    snprintf(text, sizeof(text), "%02ld:%02ld.%02ld", hundredths / 6000, (hundredths / 100) % 60, hundredths % 100);
    return text;
}

std::string TimelineView::formatBeat(double seconds, double beatsPerMinute) {
    if (!(beatsPerMinute > 0.0) || !std::isfinite(beatsPerMinute) || !(seconds >= 0.0)) {
        return "1.1";
    }
    // The small addition keeps a time computed from a beat from falling just short of it. At 120
    // beats per minute 8 s is beat 16 from zero, shown as "5.1".
    long beats = static_cast<long>(std::floor(seconds * beatsPerMinute / 60.0 + 1e-6));
    long bar = beats / BEATS_PER_BAR + 1;
    long beat = beats % BEATS_PER_BAR + 1;
    char text[32];
    snprintf(text, sizeof(text), "%ld.%ld", bar, beat);
    return text;
}
