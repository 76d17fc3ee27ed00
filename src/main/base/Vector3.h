#pragma once
// A 3D vector of doubles: positions, directions and up vectors of cameras and lights.

class Vector3 {
public:
    Vector3() = default;
    Vector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    double length() const;
    // A new vector of length 1; a zero vector gives non-finite components.
    Vector3 normalize() const;

    Vector3 operator+(const Vector3& other) const { return Vector3(x + other.x, y + other.y, z + other.z); }
    Vector3 operator-(const Vector3& other) const { return Vector3(x - other.x, y - other.y, z - other.z); }
    Vector3 operator*(double scalar) const { return Vector3(x * scalar, y * scalar, z * scalar); }
    Vector3 operator/(double scalar) const { return Vector3(x / scalar, y / scalar, z / scalar); }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
