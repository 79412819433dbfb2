// The localisation file format (the key header and each language file): a little-endian signed
// 32-bit count, then that many strings, each a 7-bit-group byte length and UTF-16LE text.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reads every string of a localisation file as UTF-8 (unpaired surrogates become U+FFFD).
// False, with the reason in `error` and `out` untouched, when the count is not above 0 or
// more than the bytes could hold, a length prefix runs past five bytes or past the end, or a
// length is odd or reaches past the end of the file. Bytes after the last string are ignored.
bool ReadLocalisationFile(std::span<const std::uint8_t> bytes, std::vector<std::string>& out, std::string& error);

// The file of these UTF-8 strings; throws std::invalid_argument for text that is not valid
// UTF-8, for no strings at all, or for more than a file can count.
std::vector<std::uint8_t> WriteLocalisationFile(const std::vector<std::string>& strings);
