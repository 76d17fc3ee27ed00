#pragma once
// Floating-point to integer conversion that cannot overflow. A plain cast of a value outside the
// integer's range is undefined behaviour (and on x86 gives a wrapped or garbage number), which
// a setting like a start position of 1e20 seconds would reach. NaN gives 0; values past either
// end give that end.

#include <cmath>
#include <limits>

template <typename T>
T saturatingCast(double value) {
    if (std::isnan(value)) {
        return T{0};
    }
    // The type's maximum rounds up to 2^digits as a double; every value below that fits.
    const double above = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (value >= above) {
        return std::numeric_limits<T>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<T>::lowest())) {
        return std::numeric_limits<T>::lowest();
    }
    return static_cast<T>(value);
}
