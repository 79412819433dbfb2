// Reading and writing localisation files, with every count, prefix and length checked
// against the size of the file.
#include "client/ui/framework/LocalisationFile.h"

#include <limits>
#include <stdexcept>

namespace {

void PutUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void PutUnit(std::vector<std::uint8_t>& out, std::uint32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

}  // namespace

std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) { return static_cast<std::uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
      PutUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      PutUtf8(out, 0xFFFD);
    } else {
      PutUtf8(out, u);
    }
  }
  return out;
}

bool Utf8ToUtf16Le(std::string_view s, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = 0;
    std::size_t len = 0;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
    if (cp >= 0x10000) {
      PutUnit(out, 0xD800 + ((cp - 0x10000) >> 10));
      PutUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      PutUnit(out, cp);
    }
    i += len;
  }
  return true;
}

bool ReadLocalisationFile(std::span<const std::uint8_t> bytes, std::vector<std::string>& out, std::string& error) {
  if (bytes.size() < 4) {
    error = "the file is shorter than its count";
    return false;
  }
  const std::int32_t count = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                                       (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                                       (static_cast<std::uint32_t>(bytes[3]) << 24));
  if (count <= 0) {
    error = "count " + std::to_string(count) + " is not above 0";
    return false;
  }
  std::size_t pos = 4;
  // Every string takes at least its one-byte prefix.
  if (static_cast<std::uint64_t>(count) > bytes.size() - pos) {
    error = "count " + std::to_string(count) + " is more than the file's " + std::to_string(bytes.size() - pos) +
            " bytes of strings can hold";
    return false;
  }
  std::vector<std::string> strings;
  strings.reserve(static_cast<std::size_t>(count));
  for (std::int32_t n = 0; n < count; ++n) {
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
      if (shift > 28) {
        error = "string " + std::to_string(n) + ": length prefix longer than five bytes";
        return false;
      }
      if (pos >= bytes.size()) {
        error = "string " + std::to_string(n) + ": the file ends inside its length prefix";
        return false;
      }
      const std::uint8_t b = bytes[pos++];
      length |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    if (length % 2 != 0) {
      error = "string " + std::to_string(n) + ": length " + std::to_string(length) + " is not whole UTF-16 units";
      return false;
    }
    if (length > bytes.size() - pos) {
      error = "string " + std::to_string(n) + ": length " + std::to_string(length) + " reaches past the end of the file";
      return false;
    }
    strings.push_back(Utf16LeToUtf8(bytes.subspan(pos, static_cast<std::size_t>(length))));
    pos += static_cast<std::size_t>(length);
  }
  out = std::move(strings);
  return true;
}

std::vector<std::uint8_t> WriteLocalisationFile(const std::vector<std::string>& strings) {
  if (strings.empty()) throw std::invalid_argument("a localisation file needs at least one string");
  if (strings.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::invalid_argument("too many strings for one localisation file");
  const auto count = static_cast<std::uint32_t>(strings.size());
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24)};
  std::vector<std::uint8_t> text;
  for (std::size_t n = 0; n < strings.size(); ++n) {
    text.clear();
    if (!Utf8ToUtf16Le(strings[n], text))
      throw std::invalid_argument("string " + std::to_string(n) + " is not valid UTF-8");
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw std::invalid_argument("string " + std::to_string(n) + " is too long");
    for (std::size_t length = text.size();;) {
      const auto low = static_cast<std::uint8_t>(length & 0x7F);
      length >>= 7;
      out.push_back(length ? static_cast<std::uint8_t>(low | 0x80) : low);
      if (!length) break;
    }
    out.insert(out.end(), text.begin(), text.end());
  }
  return out;
}
