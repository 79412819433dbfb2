// Reading and writing localisation files, with every count, prefix and length checked
// against the size of the file.
#include "client/ui/framework/LocalisationFile.h"

#include <limits>
#include <stdexcept>

#include "config/TextEncoding.h"

// Converts between the bytes of a localisation file and a list of UTF-8 strings. The reader moves
// one position through the bytes and checks each count and length against what is left before
// using it. It collects into a local list and hands that over at the end, so a failed read leaves
// the caller's list alone. The writer produces the same layout and throws for input that the
// layout cannot hold.
bool ReadLocalisationFile(std::span<const std::uint8_t> bytes, std::vector<std::string>& out, std::string& error) {
  if (bytes.size() < 4) {
    error = "the file is shorter than its count";
    return false;
  }
  // Put together byte by byte, so the host's byte order does not matter: 02 01 00 00 reads as 258.
  // A top byte of 0x80 or more makes the count negative, which the next check refuses.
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
  // The check above has limited the count to the bytes left, so a wild count cannot ask for a huge
  // reservation.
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
      // Groups come lowest first: 0x90 0x01 gives 16 + (1 << 7) = 144 bytes, or 72 UTF-16 units.
      // Five groups can reach 35 bits, hence the 64-bit length.
      length |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    if (length % 2 != 0) {
      error = "string " + std::to_string(n) + ": length " + std::to_string(length) + " is not whole UTF-16 units";
      return false;
    }
    // Compared with the bytes left rather than added to pos, so the sum cannot overflow.
    if (length > bytes.size() - pos) {
      error = "string " + std::to_string(n) + ": length " + std::to_string(length) + " reaches past the end of the file";
      return false;
    }
    strings.push_back(Utf16LeToUtf8(bytes.data() + pos, static_cast<std::size_t>(length)));
    pos += static_cast<std::size_t>(length);
  }
  out = std::move(strings);
  return true;
}

std::vector<std::uint8_t> WriteLocalisationFile(const std::vector<std::string>& strings) {
  if (strings.empty()) throw std::invalid_argument("a localisation file needs at least one string");
  // The reader takes the count as signed, so anything above the int32 maximum would come back
  // negative.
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
      // The high bit says that more groups follow: 300 is written as 0xAC 0x02. The loop writes
      // before it tests, so an empty string still gets its one zero byte.
      out.push_back(length ? static_cast<std::uint8_t>(low | 0x80) : low);
      if (!length) break;
    }
    out.insert(out.end(), text.begin(), text.end());
  }
  return out;
}
