// The simulation's number: a signed 64-bit raw value standing for raw / 10000, with integer
// arithmetic that wraps on overflow and a fixed single-precision rule for the mixed float forms.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

struct QelFloat {
    int64_t v = 0;

    static constexpr int64_t INT_SCALE = 10000;
    static constexpr float FLOAT_SCALE = 10000.0f;

    constexpr QelFloat() = default;
    // raw = (f * 10000.0f in single precision) truncated toward zero, saturating (NaN gives 0).
    constexpr explicit QelFloat(float f) : v(Convert(f)) {}
    constexpr void Set(float f) { v = Convert(f); }

    static constexpr QelFloat FromScaledValue(int64_t raw) {
        QelFloat r;
        r.v = raw;
        return r;
    }
    constexpr void ScaledSet(int64_t raw) { v = raw; }
    constexpr int64_t i() const { return v; }
    // For display and the scene layer only; never fed back into the simulation.
    constexpr float floatValue() const {
        const float f = static_cast<float>(v);
        return f / FLOAT_SCALE;
    }
    static constexpr QelFloat ZERO() { return QelFloat(); }

    std::string ToString() const;  // floatValue in "%.7g" form
    constexpr bool Equals(QelFloat o) const { return v == o.v; }
    constexpr int32_t GetHashCode() const {
        return static_cast<int32_t>(static_cast<uint32_t>(v) ^ static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }

    // c(f): the float-to-raw conversion shared by the constructor, the mixed + and - and the
    // comparisons with a float.
    static constexpr int64_t Convert(float f) {
        const float scaled = f * FLOAT_SCALE;
        return TruncToInt64(scaled);
    }
    // Truncation toward zero of a single-precision value, saturating at the 64-bit limits.
    static constexpr int64_t TruncToInt64(float f) {
        if (f != f) return 0;
        if (f >= 9223372036854775808.0f) return std::numeric_limits<int64_t>::max();
        if (f < -9223372036854775808.0f) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(f);
    }
    // Wrapping 64-bit arithmetic on raw values.
    static constexpr int64_t WrapAdd(int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
    }
    static constexpr int64_t WrapSub(int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
    }
    static constexpr int64_t WrapMul(int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    }
    static constexpr int64_t WrapNeg(int64_t a) { return static_cast<int64_t>(0 - static_cast<uint64_t>(a)); }

    // Fixed-point with fixed-point.
    friend constexpr QelFloat operator+(QelFloat a, QelFloat b) { return FromScaledValue(WrapAdd(a.v, b.v)); }
    friend constexpr QelFloat operator-(QelFloat a, QelFloat b) { return FromScaledValue(WrapSub(a.v, b.v)); }
    friend constexpr QelFloat operator-(QelFloat a) { return FromScaledValue(WrapNeg(a.v)); }
    // The multiplication rule: p / 10000 truncated, a non-zero product below 1 raw giving +-1 raw.
    friend constexpr QelFloat operator*(QelFloat a, QelFloat b) {
        const int64_t p = WrapMul(a.v, b.v);
        if (p != 0 && p >= -9999 && p <= 9999) return FromScaledValue(p > 0 ? 1 : -1);
        return FromScaledValue(p / INT_SCALE);
    }
    // (a * 10000) / b truncated; a zero divisor gives 0, INT64_MIN / -1 gives INT64_MIN.
    friend constexpr QelFloat operator/(QelFloat a, QelFloat b) {
        if (b.v == 0) return QelFloat();
        const int64_t n = WrapMul(a.v, INT_SCALE);
        if (b.v == -1) return FromScaledValue(WrapNeg(n));
        return FromScaledValue(n / b.v);
    }

    // Fixed-point with a single-precision float.
    friend constexpr QelFloat operator+(QelFloat a, float f) { return FromScaledValue(WrapAdd(a.v, Convert(f))); }
    friend constexpr QelFloat operator-(QelFloat a, float f) { return FromScaledValue(WrapSub(a.v, Convert(f))); }
    friend constexpr QelFloat operator*(QelFloat a, float f) {
        const float r = static_cast<float>(a.v) * f;
        return FromScaledValue(TruncToInt64(r));
    }
    friend constexpr QelFloat operator*(float f, QelFloat a) { return a * f; }
    friend constexpr QelFloat operator/(QelFloat a, float f) {
        const float r = static_cast<float>(a.v) / f;
        return FromScaledValue(TruncToInt64(r));
    }

    QelFloat& operator+=(QelFloat o) { return *this = *this + o; }
    QelFloat& operator-=(QelFloat o) { return *this = *this - o; }
    QelFloat& operator*=(QelFloat o) { return *this = *this * o; }
    QelFloat& operator/=(QelFloat o) { return *this = *this / o; }
    QelFloat& operator+=(float f) { return *this = *this + f; }
    QelFloat& operator-=(float f) { return *this = *this - f; }
    QelFloat& operator*=(float f) { return *this = *this * f; }
    QelFloat& operator/=(float f) { return *this = *this / f; }

    // Comparisons: raw with raw, raw with c(f), and (== and != only) raw with n * 10000.
    friend constexpr bool operator==(QelFloat a, QelFloat b) { return a.v == b.v; }
    friend constexpr std::strong_ordering operator<=>(QelFloat a, QelFloat b) { return a.v <=> b.v; }
    friend constexpr bool operator==(QelFloat a, float f) { return a.v == Convert(f); }
    friend constexpr std::strong_ordering operator<=>(QelFloat a, float f) { return a.v <=> Convert(f); }
    friend constexpr bool operator==(QelFloat a, int n) { return a.v == static_cast<int64_t>(n) * INT_SCALE; }

    // Static helpers.
    static constexpr QelFloat Abs(QelFloat f) { return f.v < 0 ? -f : f; }
    static constexpr QelFloat Min(QelFloat c1, QelFloat c2) { return c2 < c1 ? c2 : c1; }
    static constexpr QelFloat Max(QelFloat c1, QelFloat c2) { return c1 < c2 ? c2 : c1; }
    static constexpr QelFloat Clamp(QelFloat c, QelFloat min, QelFloat max) {
        if (c < min) return min;
        if (c > max) return max;
        return c;
    }
    static constexpr QelFloat Lerp(QelFloat start, QelFloat end, QelFloat t) { return start + (end - start) * t; }
    // The int results are the 64-bit results narrowed with wrap-around.
    static constexpr int Integer(QelFloat f) { return static_cast<int32_t>(f.v / INT_SCALE); }
    static constexpr int Round(QelFloat f) {
        int64_t n = f.v / INT_SCALE;
        const int64_t rem = f.v % INT_SCALE;
        if (rem >= 5000 || rem <= -5000) n += f.v > 0 ? 1 : -1;
        return static_cast<int32_t>(n);
    }
    static constexpr int RoundUp(QelFloat f) {
        int64_t n = f.v / INT_SCALE;
        if (f.v % INT_SCALE != 0 && f.v > 0) ++n;
        return static_cast<int32_t>(n);
    }
    static constexpr int RoundDown(QelFloat f) {
        int64_t n = f.v / INT_SCALE;
        if (f.v % INT_SCALE != 0 && f.v < 0) --n;
        return static_cast<int32_t>(n);
    }
    static constexpr QelFloat Fraction(QelFloat f) {
        const int64_t rem = f.v % INT_SCALE;
        return FromScaledValue(rem < 0 ? -rem : rem);
    }

    // Truncated square root by integer bisection; a negative value logs "QelFloat Sqrt Error"
    // and gives 0, a positive one gives at least raw 1.
    QelFloat Sqrt() const;
};

template <>
struct std::hash<QelFloat> {
    std::size_t operator()(QelFloat f) const noexcept { return std::hash<int64_t>()(f.v); }
};
