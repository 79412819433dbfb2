// The 32-bit folds of the per-round desync hash: each value is widened, offset by a fixed addend
// and XORed into the running hash, so folding is commutative and folding a value twice cancels it.
#pragma once

#include <concepts>
#include <cstdint>

struct QelVector2;
struct QelInfoStruct;
struct QelTaskStruct;
struct QelStateStruct;

class QelCombineHash {
public:
    // Build constants shared by every client that may meet in a match: never change them.
    static constexpr uint32_t INT_ADDEND = 0x9E3779B9u;
    static constexpr uint32_t LOW_ADDEND = 0x85EBCA6Bu;
    static constexpr uint32_t HIGH_ADDEND = 0xC2B2AE35u;
    static constexpr uint32_t TRUE_CODE = 0x5Au;
    static constexpr uint32_t FALSE_CODE = 0x33u;

    static constexpr int32_t CombineHashInt(int32_t hash, int32_t v) { return Fold(hash, static_cast<uint32_t>(v)); }
    static constexpr int32_t CombineHashByte(int32_t hash, uint8_t b) { return Fold(hash, b * 65537u); }
    static constexpr int32_t CombineHashUShort(int32_t hash, uint16_t u) { return Fold(hash, u * 65537u); }
    // s * 65537 for s >= 0, the sign-widened s for s < 0.
    static constexpr int32_t CombineHashShort(int32_t hash, int16_t s) {
        const uint32_t widened = static_cast<uint32_t>(static_cast<int32_t>(s));
        return Fold(hash, widened | (static_cast<uint32_t>(static_cast<uint16_t>(s)) << 16));
    }
    static constexpr int32_t CombineHashBool(int32_t hash, bool f) {
        return Fold(hash, (f ? TRUE_CODE : FALSE_CODE) * 65537u);
    }
    static constexpr int32_t CombineHashLong(int32_t hash, int64_t v) {
        const uint64_t u = static_cast<uint64_t>(v);
        const uint32_t low = static_cast<uint32_t>(u) + LOW_ADDEND;
        const uint32_t high = static_cast<uint32_t>(u >> 32) + HIGH_ADDEND;
        return static_cast<int32_t>(static_cast<uint32_t>(hash) ^ low ^ high);
    }
    static int32_t CombineHashVector(int32_t hash, const QelVector2& p);

    static int32_t Hash(int32_t hash, const QelInfoStruct& s);
    static int32_t Hash(int32_t hash, const QelTaskStruct& s);
    static int32_t Hash(int32_t hash, const QelStateStruct& s);
    // A brain record folds itself through its HashDynamic.
    template <class TBrain>
        requires requires(const TBrain& brain, int32_t h) {
            { brain.HashDynamic(h) } -> std::convertible_to<int32_t>;
        }
    static int32_t Hash(int32_t hash, const TBrain& brain) {
        return brain.HashDynamic(hash);
    }
    template <class TBrain>
        requires requires(const TBrain& brain, int32_t h) {
            { brain.HashDynamic(h) } -> std::convertible_to<int32_t>;
        }
    static int32_t Hash(const TBrain& brain) {
        return brain.HashDynamic(0);
    }

private:
    static constexpr int32_t Fold(int32_t hash, uint32_t widened) {
        return static_cast<int32_t>(static_cast<uint32_t>(hash) ^ (widened + INT_ADDEND));
    }
};
