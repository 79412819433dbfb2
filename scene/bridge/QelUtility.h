// Bit fields packed in 64-bit values and a short duration text ("1h 1m 1s"). The scene library's
// own helpers, distinct from the simulation's.
#pragma once
#include <cstdint>
#include <string>

class QelUtility {
public:
    // The bitCount bits (1 to 31) at bit index x bitCount: data shifted right arithmetically by
    // (index x bitCount) mod 64, masked.
    static int64_t GetBitsInLong(int64_t data, int index, int bitCount);
    // Clears the bitCount bits (1 to 63) at (index x bitCount) mod 64 and ors in value there;
    // value must fit in bitCount bits (it is not masked).
    static void SetBitsInLong(int64_t& data, int index, int bitCount, int64_t value);
    // Bits 63 and 62 as a number 0 to 3.
    static int GetFirstTwoBits(int64_t data);
    // From 60 s on the larger units first ("d " from a day, "h " from an hour, then "m "), always
    // the seconds last with "s": 59s, 1m 1s, 1h 0m 0s, 1d 1h 1m 1s.
    static std::string GetTimeStr(int seconds);
};
