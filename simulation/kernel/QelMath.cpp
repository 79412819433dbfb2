// The tables behind QelMath (generated once and kept as bit patterns) and the quadrant folding.
#include "simulation/kernel/QelMath.h"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelMathTables.inc"

namespace {

// Answers trigonometric queries in whole degrees from constant tables, whose floats are rebuilt
// bit for bit at compile time. Sin and Cos fold the angle into one turn, then read the
// quarter-turn table forwards or backwards with the sign of the quadrant. ASin goes the other way
// and searches the sine table for the nearest entry. The remaining helpers are integer and
// rounding functions, and nothing here changes shared state.
template <std::size_t N>
constexpr std::array<float, N> FromBits(const uint32_t (&bits)[N]) {
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = std::bit_cast<float>(bits[i]);
    return out;
}

constexpr std::array<float, 91> s_sinTable = FromBits(kQelSinTableBits);
constexpr std::array<float, 91> s_cosTable = FromBits(kQelCosTableBits);
constexpr std::array<float, 90> s_tanTable = FromBits(kQelTanTableBits);

// Folds any angle into 0..359; 64-bit so that the most negative int folds too.
int FoldAngle(int angle) {
    int64_t a = angle;
    // Adds enough whole turns to reach zero or more: -450 needs (450 + 359) / 360 = 2 turns and
    // becomes 270.
    if (a < 0) a += 360 * ((-a + 359) / 360);
    return static_cast<int>(a % 360);
}

// Truncation toward zero of a single-precision value, saturating outside the int range.
int TruncToInt(float f) {
    if (f != f) return 0;
    // Casting an out-of-range float to int is undefined, so the limits are tested first. The lower
    // test is strict because -2147483648 itself fits.
    if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (f < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

}  // namespace

QelFloat QelMath::Sin(int angle) {
    const int a = FoldAngle(angle);
    const int q = a % 90;
    float entry;
    // The second and fourth quadrants read backwards: 120 uses entry 60, and 330 has q = 60 and
    // uses entry 30 negated. At 90, q is 0 and entry 90 is needed, hence 91 entries.
    if (a < 90) entry = s_sinTable[a];
    else if (a < 180) entry = s_sinTable[90 - q];
    else if (a < 270) entry = -s_sinTable[q];
    else entry = -s_sinTable[90 - q];
    return QelFloat(entry);
}

QelFloat QelMath::Cos(int angle) {
    const int a = FoldAngle(angle);
    const int q = a % 90;
    float entry;
    if (a < 90) entry = s_cosTable[a];
    else if (a < 180) entry = -s_cosTable[90 - q];
    else if (a < 270) entry = -s_cosTable[q];
    else entry = s_cosTable[90 - q];
    return QelFloat(entry);
}

QelFloat QelMath::Sin(QelFloat angle) { return Sin(QelFloat::Round(angle)); }

QelFloat QelMath::Cos(QelFloat angle) { return Cos(QelFloat::Round(angle)); }

float QelMath::Tan(float angle) {
    // Truncated to an integer, the angle must lie in 0..89; NaN fails too.
    const bool ok = angle > -1.0f && angle < 90.0f;
    QelDebug::Assert(ok, "angle problem");
    // An angle of -0.5 passes the check and truncates to entry 0.
    return s_tanTable[static_cast<std::size_t>(static_cast<int>(angle))];
}

int QelMath::ASin(float v) {
    if (v > 1.0f) v = 1.0f;
    if (v < 0.0f) v = 0.0f;
    int lo = 0;
    int hi = 90;
    while (hi >= lo) {
        const int mid = (hi + lo) / 2;
        const float s = s_sinTable[static_cast<std::size_t>(mid)];
        if (v == s) return mid;
        if (v < s) hi = (hi == mid) ? hi - 1 : mid;
        else lo = (lo == mid) ? lo + 1 : mid;
    }
    // The bounds have crossed, and one may have run off the table. NaN fails every comparison,
    // pushes lo past the end and so returns 90.
    if (hi < 0) return lo;
    if (lo > 90) return hi;
    // After crossing, lo is the upper neighbour and hi the lower. For 0.51 these are 31 and 30
    // degrees, and 31 is nearer; a tie goes to the smaller angle.
    const float below = s_sinTable[static_cast<std::size_t>(lo)] - v;
    const float above = v - s_sinTable[static_cast<std::size_t>(hi)];
    return below < above ? lo : hi;
}

int QelMath::ASin(QelFloat v) { return ASin(static_cast<float>(v.i()) / 10000.0f); }

int QelMath::Clamp(int c, int min, int max) {
    if (c < min) return min;
    if (c > max) return max;
    return c;
}

// Negating as unsigned avoids signed overflow; the most negative int comes back unchanged.
int QelMath::Abs(int v) { return v < 0 ? static_cast<int>(0u - static_cast<unsigned>(v)) : v; }

int QelMath::Min(int a, int b) { return b < a ? b : a; }

int QelMath::Max(int a, int b) { return b > a ? b : a; }

int QelMath::Round(float f) { return TruncToInt(f + 0.5f); }

float QelMath::SinTableEntry(int i) {
    QelDebug::Assert(i >= 0 && i < kTableSize, [&] { return "sine table index " + std::to_string(i); });
    return s_sinTable[static_cast<std::size_t>(i)];
}

float QelMath::CosTableEntry(int i) {
    QelDebug::Assert(i >= 0 && i < kTableSize, [&] { return "cosine table index " + std::to_string(i); });
    return s_cosTable[static_cast<std::size_t>(i)];
}
