// The generator's draws over integer, unsigned, 64-bit and fixed-point ranges.
#include "simulation/kernel/QelAIRandom.h"

namespace {

// |output| taken as a signed 32-bit value, in unsigned arithmetic: -2^31 has the magnitude 2^31.
uint32_t Magnitude(uint32_t output) {
    return static_cast<int32_t>(output) < 0 ? 0u - output : output;
}

bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The high 32 bits are all zeros or all ones.
bool HighWordIsSign(int64_t v) {
    const int64_t high = v >> 32;
    return high == 0 || high == -1;
}

}  // namespace

int32_t QelAIRandom::Int(int32_t min, int32_t max) {
    if (max <= min) return min;
    const uint32_t c = Magnitude(Next());
    // The range and the sum wrap in 32 bits, so the result stays in [min, max) for every range.
    const uint32_t range = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
    return static_cast<int32_t>(static_cast<uint32_t>(min) + c % range);
}

uint32_t QelAIRandom::UInt(uint32_t min, uint32_t max) {
    if (max <= min) return min;
    return min + Next() % (max - min);
}

int64_t QelAIRandom::Long(int64_t min, int64_t max) {
    if (FitsInt32(min) && FitsInt32(max)) {
        return Int(static_cast<int32_t>(min), static_cast<int32_t>(max));
    }
    if (HighWordIsSign(min) && HighWordIsSign(max)) {
        // A bound in [2^31, 2^32) or [-2^32, -2^31): its low word would read with the wrong sign,
        // so the one step is drawn over the true range instead.
        if (max <= min) return min;
        const uint64_t c = Magnitude(Next());
        const uint64_t range = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
        return static_cast<int64_t>(static_cast<uint64_t>(min) + c % range);
    }
    const int32_t h = Int(static_cast<int32_t>(min >> 32), static_cast<int32_t>(max >> 32));
    const uint32_t u = Next();
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<int64_t>(h)) << 32) + u);
}

QelFloat QelAIRandom::Float(QelFloat min, QelFloat max) {
    return QelFloat::FromScaledValue(Long(min.i(), max.i()));
}
