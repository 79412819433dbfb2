// UTF-16LE and UTF-8 conversions of the text in table and localisation files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// UTF-16LE bytes to UTF-8; unpaired surrogates become U+FFFD (an odd last byte is ignored).
std::string Utf16LeToUtf8(const std::uint8_t* p, std::size_t byteCount);
// UTF-8 to UTF-16LE bytes appended to out; false for text that is not valid UTF-8.
bool Utf8ToUtf16Le(std::string_view s, std::vector<std::uint8_t>& out);
