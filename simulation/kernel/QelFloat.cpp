// Text form and square root of the fixed-point number.
#include "simulation/kernel/QelFloat.h"

#include <cstdio>

#include "simulation/kernel/QelDebug.h"

namespace {

// Above this raw value the bisection's products would wrap (and its search for an upper bound
// would never end beyond about 9.08e18), so the exact root is taken instead.
constexpr int64_t kLargestBisectedRaw = 1000000000000000000LL;

// Exact floor of the square root of a * 10000, for raw values too large for 64-bit products.
int64_t ExactScaledRoot(int64_t a) {
    const unsigned __int128 target = static_cast<unsigned __int128>(a) * 10000u;
    uint64_t lo = 0;
    uint64_t hi = uint64_t{1} << 40;  // 2^80 > target, the root is below 2^40
    while (hi - lo > 1) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (static_cast<unsigned __int128>(mid) * mid > target) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return static_cast<int64_t>(lo);
}

}  // namespace

std::string QelFloat::ToString() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(floatValue()));
    return buffer;
}

QelFloat QelFloat::Sqrt() const {
    const int64_t a = v;
    if (a < 0) {
        QelDebug::LogError("QelFloat Sqrt Error");
        return QelFloat();
    }
    if (a == 0) return QelFloat();
    if (a <= 9999) {
        int64_t lo = 0;
        int64_t hi = 10000;
        const int64_t target = a * 10000;
        while (hi - lo > 1) {
            const int64_t mid = (lo + hi) / 2;
            if (mid * mid > target) {
                hi = mid;
            } else {
                lo = mid;
            }
        }
        return FromScaledValue(lo == 0 ? 1 : lo);
    }
    if (a > kLargestBisectedRaw) return FromScaledValue(ExactScaledRoot(a));

    int64_t lo = 10000;
    int64_t hi;
    if (a <= 100000000) {
        hi = a;
    } else {
        hi = 10000;
        do {
            hi = WrapMul(hi, 10);
        } while (WrapMul(hi / 10000, hi) < a);
    }
    const int64_t scaled = WrapMul(a, 10000);
    while (hi - lo > 1) {
        const int64_t mid = (lo + hi) / 2;
        const bool tooBig = mid < 2147483647 ? WrapMul(mid, mid) > scaled : WrapMul(mid / 10000, mid) > a;
        if (tooBig) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return FromScaledValue(lo);
}
