/*
 * Takes the square root of the summed squares and divides by it.
 */
#include "base/Vector3.h"

#include <cmath>

double Vector3::length() const {
    return std::sqrt(x * x + y * y + z * z);
}

Vector3 Vector3::normalize() const {
    return *this / length();
}
