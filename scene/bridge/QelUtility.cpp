// Bit fields and the duration text.
#include "scene/bridge/QelUtility.h"

namespace {

int Shift(int index, int bitCount) {
    // Computed wide and reduced to 0..63 the way a shift count of a 64-bit value is.
    return static_cast<int>(static_cast<uint64_t>(static_cast<int64_t>(index) * bitCount) & 63u);
}

uint64_t Mask(int bitCount) {
    return bitCount >= 64 ? ~uint64_t{0} : bitCount <= 0 ? 0 : (uint64_t{1} << bitCount) - 1;
}

}  // namespace

int64_t QelUtility::GetBitsInLong(int64_t data, int index, int bitCount) {
    return (data >> Shift(index, bitCount)) & static_cast<int64_t>(Mask(bitCount));
}

void QelUtility::SetBitsInLong(int64_t& data, int index, int bitCount, int64_t value) {
    const int shift = Shift(index, bitCount);
    const uint64_t bits = static_cast<uint64_t>(data) & ~(Mask(bitCount) << shift);
    data = static_cast<int64_t>(bits | (static_cast<uint64_t>(value) << shift));
}

int QelUtility::GetFirstTwoBits(int64_t data) { return static_cast<int>(static_cast<uint64_t>(data) >> 62); }

std::string QelUtility::GetTimeStr(int seconds) {
    std::string text;
    if (seconds >= 60) {
        if (seconds >= 86400) text += std::to_string(seconds / 86400) + "d ";
        if (seconds >= 3600) text += std::to_string(seconds % 86400 / 3600) + "h ";
        text += std::to_string(seconds % 3600 / 60) + "m ";
    }
    return text + std::to_string(seconds % 60) + "s";
}
