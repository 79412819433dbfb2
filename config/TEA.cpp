// The block cipher of the table files and the key file's text form.
#include "config/TEA.h"

#include <charconv>

namespace {
// Enciphers and deciphers byte vectors with XTEA in blocks of 8 bytes and reads a key from text.
// The vector overloads of code and decode walk the input block by block, load two little-endian
// words with byteToUint, run the word overload and store the result with uintToByte. Each block is
// handled on its own, with no chaining between blocks. Both directions must use the same delta,
// cycle count and key word choice, or files written by one can't be read by the other.
constexpr std::uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 32;
}  // namespace

// y and z are copies, so o1 and o2 may refer to the caller's own input variables.
void TEA::code(std::uint32_t y, std::uint32_t z, const TableKey& k, std::uint32_t& o1, std::uint32_t& o2) {
  std::uint32_t sum = 0;
  for (int i = 0; i < kCycles; ++i) {
    y += (((z << 4) ^ (z >> 5)) + z) ^ (sum + k[sum & 3]);
    sum += kDelta;
    z += (((y << 4) ^ (y >> 5)) + y) ^ (sum + k[(sum >> 11) & 3]);
  }
  o1 = y;
  o2 = z;
}

// Undoes the enciphering steps in reverse order: sum starts at its final value, z is restored
// before y, and sum is lowered between the two. Changing that order breaks the round trip.
void TEA::decode(std::uint32_t y, std::uint32_t z, const TableKey& k, std::uint32_t& o1, std::uint32_t& o2) {
  std::uint32_t sum = kDelta * static_cast<std::uint32_t>(kCycles);  // 0xC6EF3720
  for (int i = 0; i < kCycles; ++i) {
    z -= (((y << 4) ^ (y >> 5)) + y) ^ (sum + k[(sum >> 11) & 3]);
    sum -= kDelta;
    y -= (((z << 4) ^ (z >> 5)) + z) ^ (sum + k[sum & 3]);
  }
  o1 = y;
  o2 = z;
}

std::uint32_t TEA::byteToUint(const std::vector<std::uint8_t>& input, std::size_t index) {
  std::uint32_t word = 0;
  for (std::size_t b = 0; b < 4; ++b) {
    if (index + b < input.size()) word |= static_cast<std::uint32_t>(input[index + b]) << (8 * b);
  }
  return word;
}

void TEA::uintToByte(std::uint32_t input, std::vector<std::uint8_t>& output, std::size_t index) {
  for (std::size_t b = 0; b < 4; ++b) {
    if (index + b < output.size()) output[index + b] = static_cast<std::uint8_t>(input >> (8 * b));
  }
}

std::vector<std::uint8_t> TEA::decode(const std::vector<std::uint8_t>& input, const TableKey& k) {
  std::vector<std::uint8_t> out(input.size(), 0);
  // For an input of 12 bytes the second block starts at 8; its second word reads as zero and isn't
  // stored.
  for (std::size_t i = 0; i < input.size(); i += 8) {
    std::uint32_t y = 0, z = 0;
    decode(byteToUint(input, i), byteToUint(input, i + 4), k, y, z);
    uintToByte(y, out, i);
    uintToByte(z, out, i + 4);
  }
  return out;
}

std::vector<std::uint8_t> TEA::code(const std::vector<std::uint8_t>& input, const TableKey& k) {
  const std::size_t n = input.size();
  // Rounds up without adding a block to full input: 8 bytes give 0 * 8 + 8 = 8, and 9 bytes give 1
  // * 8 + 8 = 16.
  const std::size_t outLen = n == 0 ? 8 : ((n - 1) / 8) * 8 + 8;
  std::vector<std::uint8_t> out(outLen, 0);
  for (std::size_t i = 0; i < n; i += 8) {
    std::uint32_t y = 0, z = 0;
    code(byteToUint(input, i), byteToUint(input, i + 4), k, y, z);
    uintToByte(y, out, i);
    uintToByte(z, out, i + 4);
  }
  return out;
}

// key is written at the very end, so a failed parse leaves the caller's key as it was.
bool TEA::ParseKeyText(std::string_view text, TableKey& key, std::string& error) {
  std::vector<std::uint32_t> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '#') {
      while (pos < text.size() && text[pos] != '\n') ++pos;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && !(text[end] == ' ' || text[end] == '\t' || text[end] == '\r' ||
                                  text[end] == '\n' || text[end] == ',' || text[end] == '#')) {
      ++end;
    }
    std::string_view token = text.substr(pos, end - pos);
    // A bare "0x" keeps its prefix and is then refused, as parsing stops at the x.
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) token.remove_prefix(2);
    std::uint32_t word = 0;
    const auto res = std::from_chars(token.data(), token.data() + token.size(), word, 16);
    // The length limit counts digits, so nine digits are refused even with leading zeros. The
    // message gives the word's position, counted from 1, and not its text.
    if (token.empty() || token.size() > 8 || res.ec != std::errc() || res.ptr != token.data() + token.size()) {
      error = "key word " + std::to_string(words.size() + 1) + " is not a hexadecimal 32-bit word";
      return false;
    }
    words.push_back(word);
    pos = end;
  }
  if (words.size() < 4 || words.size() > 18) {
    error = "a key holds 4 to 18 words, found " + std::to_string(words.size());
    return false;
  }
  // Words after the fourth must be valid hexadecimal too, but are then dropped.
  for (std::size_t i = 0; i < 4; ++i) key[i] = words[i];
  return true;
}
