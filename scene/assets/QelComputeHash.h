// The scene library's small sequence hash: 32-bit wrapping, hash = hash * 31 + element, walking
// from the last element to the first (bytes as 0..255, texts as their UTF-16 code units).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

struct QelComputeHash {
    static uint32_t ComputeHash(std::span<const uint8_t> bytes);
    // The text is UTF-8; it is hashed as the UTF-16 code units it stands for (a malformed byte
    // counts as U+FFFD).
    static uint32_t ComputeHash(std::string_view text);
};
