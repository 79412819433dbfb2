// A position or direction on the board plane: two fixed-point coordinates x and z (no height),
// with every formula evaluated by the fixed-point rules so that all clients get the same raw values.
#pragma once

#include <cstdint>
#include <string>

#include "simulation/kernel/QelFloat.h"

struct QelVector2 {
    QelFloat x;
    QelFloat z;

    QelVector2() = default;
    QelVector2(QelFloat x_, QelFloat z_) : x(x_), z(z_) {}
    QelVector2(float x_, float z_) : x(x_), z(z_) {}

    static QelVector2 zero() { return QelVector2(); }

    QelFloat sqrMagnitude() const { return x * x + z * z; }
    QelFloat magnitude() const;
    // (x / m, z / m); a zero vector stays (0, 0) and nothing is logged.
    QelVector2 normalized() const;
    // Divides by the magnitude in place and hands it out; a zero vector logs an error and stays.
    void Normalize(QelFloat& mag);
    void Normalize();

    static QelFloat Distance(const QelVector2& c1, const QelVector2& c2);
    static QelVector2 Lerp(const QelVector2& start, const QelVector2& end, QelFloat t);
    static QelFloat Dot(const QelVector2& v1, const QelVector2& v2);
    // Positive when v2 lies counter-clockwise of v1 (x to the right, z up).
    static QelFloat Cross(const QelVector2& v1, const QelVector2& v2);
    // right: (-z, x); otherwise (z, -x).
    static QelVector2 Perpendicular(const QelVector2& v, bool right);

    bool Equals(const QelVector2& other) const { return *this == other; }
    int32_t GetHashCode() const;
    // "(x,z)" with each coordinate in the number's own text form: (1.5,-2).
    std::string ToString() const;

    friend QelVector2 operator+(const QelVector2& a, const QelVector2& b) { return {a.x + b.x, a.z + b.z}; }
    friend QelVector2 operator-(const QelVector2& a, const QelVector2& b) { return {a.x - b.x, a.z - b.z}; }
    friend QelVector2 operator-(const QelVector2& a) { return {-a.x, -a.z}; }
    friend QelVector2 operator*(const QelVector2& c, QelFloat s) { return {c.x * s, c.z * s}; }
    friend QelVector2 operator*(QelFloat s, const QelVector2& c) { return {c.x * s, c.z * s}; }
    // Componentwise by the mixed single-precision rule, n converted to single precision.
    friend QelVector2 operator*(const QelVector2& c, int n) {
        const float f = static_cast<float>(n);
        return {c.x * f, c.z * f};
    }
    friend QelVector2 operator/(const QelVector2& c, QelFloat s) { return {c.x / s, c.z / s}; }
    friend QelVector2 operator/(const QelVector2& c, int n) {
        const float f = static_cast<float>(n);
        return {c.x / f, c.z / f};
    }
    friend bool operator==(const QelVector2& a, const QelVector2& b) {
        return a.x.i() == b.x.i() && a.z.i() == b.z.i();
    }
    friend bool operator!=(const QelVector2& a, const QelVector2& b) { return !(a == b); }
};
