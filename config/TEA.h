// The block cipher of the table files (XTEA, 32 cycles, little-endian words) and the table
// key setting. The key is not built in: the host and the packing tool read it from a key file.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TableKey = std::array<std::uint32_t, 4>;

struct TEA {
  // Deciphers: the output has exactly the input's length; a last partial block is read with
  // zero bytes appended and its bytes past the end are dropped.
  static std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& input, const TableKey& k);
  // Enciphers: the output is the input's length rounded up to a multiple of 8 (8 when empty).
  static std::vector<std::uint8_t> code(const std::vector<std::uint8_t>& input, const TableKey& k);

  static void decode(std::uint32_t y, std::uint32_t z, const TableKey& k, std::uint32_t& o1, std::uint32_t& o2);
  static void code(std::uint32_t y, std::uint32_t z, const TableKey& k, std::uint32_t& o1, std::uint32_t& o2);

  // Little-endian word at index; bytes at or past the end count as 0.
  static std::uint32_t byteToUint(const std::vector<std::uint8_t>& input, std::size_t index);
  // Writes a word little-endian; bytes that fall at or past the end are skipped.
  static void uintToByte(std::uint32_t input, std::vector<std::uint8_t>& output, std::size_t index);

  // Reads the text form of a key file: '#' starts a comment to the end of the line; the rest
  // holds 4 to 18 hexadecimal words (an optional 0x each), blank-separated; the first four
  // are the key. Returns false with a reason in error (which never contains the key).
  static bool ParseKeyText(std::string_view text, TableKey& key, std::string& error);
};
