// Bytes as text of a few bits a character without padding (base32 with 5, base64url with 6), and
// back: strict, so a character outside the alphabet or a tail that is not zero bits is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

std::string EncodeRadix(std::span<const std::uint8_t> bytes, int bitsPerChar, std::string_view alphabet);
std::optional<std::vector<std::uint8_t>> DecodeRadix(std::string_view text, int bitsPerChar, std::string_view alphabet);

}  // namespace plat
