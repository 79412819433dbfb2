// Bounded whole-file reads with a clear reason for every refusal.
#include "platform/core/FileRead.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <cstdint>
#include <system_error>

namespace plat {
namespace {

// Reads a file into a string under a byte cap and turns each failure into an error kind with a
// message. Checks on the path come first, so a missing file, a folder or an oversized regular file
// is refused before opening. The read loop then enforces the cap again on the bytes that really
// arrive.
FileReadResult Fail(FileReadError error, const std::filesystem::path& path, const std::string& what) {
  return FileReadResult{error, path.string() + ": " + what};
}

FileReadResult TooLarge(const std::filesystem::path& path, std::size_t maxBytes) {
  return Fail(FileReadError::TooLarge, path, "larger than the " + ByteSizeText(maxBytes) + " allowed");
}

}  // namespace

std::string ByteSizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  // Only exact multiples use the larger unit: 4096 prints as "4 KiB", 1536 as "1536 bytes".
  if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

FileReadResult ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& contents) {
  namespace fs = std::filesystem;
  contents.clear();
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    // A path that runs through a plain file also counts as missing.
    if (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
      return Fail(FileReadError::Missing, path, "no such file");
    }
    return Fail(FileReadError::Unreadable, path, "cannot be read (" + ec.message() + ")");
  }
  if (fs::is_directory(status)) return Fail(FileReadError::Folder, path, "is a folder, not a file");
  if (fs::is_regular_file(status)) {
    const std::uintmax_t size = fs::file_size(path, ec);
    // A failed size lookup is not fatal, since the loop below applies the cap anyway.
    if (!ec && size > maxBytes) return TooLarge(path, maxBytes);
  }
  // Cleared so that a stale code is not reported as the reason for a failed open.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int code = errno;
    return Fail(FileReadError::Unreadable, path,
                std::string("cannot be read") + (code != 0 ? std::string(" (") + std::strerror(code) + ")" : ""));
  }
  // In pieces, so that a file that grows, or a pipe, never takes more than the cap and one piece.
  constexpr std::size_t kPiece = 64 * 1024;
  char piece[kPiece];
  while (in) {
    in.read(piece, static_cast<std::streamsize>(kPiece));
    // The last read is usually short and sets the fail state, yet its bytes still count.
    const auto got = static_cast<std::size_t>(in.gcount());
    // Contents never exceed the cap, so this subtraction cannot wrap; adding the sizes instead
    // could overflow.
    if (got > maxBytes - contents.size()) {
      contents.clear();
      contents.shrink_to_fit();
      return TooLarge(path, maxBytes);
    }
    contents.append(piece, got);
  }
  // Reaching the end of the file sets eof and fail but not bad.
  if (in.bad()) {
    contents.clear();
    return Fail(FileReadError::Unreadable, path, "cannot be read (read error)");
  }
  return {};
}

}  // namespace plat
