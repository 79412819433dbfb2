// The bit-group text forms shared by nkeys (base32) and JWTs (base64url).
#include "platform/room/auth/RadixText.h"

namespace plat {

// Regroups bits between bytes and characters through a 32-bit buffer, high bits first. Encoding
// fills the last character with zero bits, and decoding insists on them. Both mask off consumed
// bits after each step, so the buffer cannot overflow.
std::string EncodeRadix(std::span<const std::uint8_t> bytes, int bitsPerChar, std::string_view alphabet) {
    std::string out;
    out.reserve((bytes.size() * 8 + bitsPerChar - 1) / bitsPerChar);
    const std::uint32_t mask = (1u << bitsPerChar) - 1;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::uint8_t b : bytes) {
        buffer = (buffer << 8) | b;
        bits += 8;
        while (bits >= bitsPerChar) {
            out.push_back(alphabet[(buffer >> (bits - bitsPerChar)) & mask]);
            bits -= bitsPerChar;
        }
        buffer &= (1u << bits) - 1;
    }
    // At 6 bits, the single byte 0xff gives '_' and leaves two bits, 11; shifted left by 4 they
    // make 48, 'w'.
    if (bits > 0) out.push_back(alphabet[(buffer << (bitsPerChar - bits)) & mask]);
    return out;
}

std::optional<std::vector<std::uint8_t>> DecodeRadix(std::string_view text, int bitsPerChar, std::string_view alphabet) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * bitsPerChar / 8);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        const std::size_t v = alphabet.find(c);
        if (v == std::string_view::npos) return std::nullopt;
        buffer = (buffer << bitsPerChar) | static_cast<std::uint32_t>(v);
        bits += bitsPerChar;
        if (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(buffer >> (bits - 8)));
            bits -= 8;
        }
        // Keeps only the unread bits, at most seven, so the final test for zero sees just the
        // tail.
        buffer &= (1u << bits) - 1;
    }
    // What is left must be the zero padding of the last character.
    if (bits >= bitsPerChar || buffer != 0) return std::nullopt;
    return out;
}

}  // namespace plat
