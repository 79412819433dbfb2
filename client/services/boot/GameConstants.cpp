// The version number of the client and of version texts.
#include "client/services/boot/GameConstants.h"

#include <limits>
#include <string>

#include "platform/core/Log.h"

namespace {
std::int32_t s_ExeVersion = 0;  // 0: not yet computed

// At most nine digits pass, so a value stays below 1,000,000,000. Signs, spaces and empty pieces
// are refused.
bool ReadPiece(std::string_view piece, std::int64_t& value) {
  if (piece.empty() || piece.size() > 9) return false;
  value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}
}  // namespace

std::int32_t GameConstants::EXE_VERSION() {
  if (s_ExeVersion == 0) s_ExeVersion = GenExeVersion(Version);
  return s_ExeVersion;
}

std::int32_t GameConstants::GenExeVersion(std::string_view exeVersionStr) {
  std::int64_t sum = 0;
  std::int64_t weight = 1;
  std::string_view rest = exeVersionStr;
  // Walk the pieces from the last one backwards.
  while (true) {
    const std::size_t dot = rest.rfind('.');
    const std::string_view piece = dot == std::string_view::npos ? rest : rest.substr(dot + 1);
    std::int64_t value = 0;
    // The weight is tested before it is used: at the sixth piece it is 10,000,000,000, so a sixth
    // piece is refused even when it is 0, and value * weight stays within 64 bits.
    if (!ReadPiece(piece, value) || weight > std::numeric_limits<std::int32_t>::max()) {
      plat::Log::Warning("Not a version text: \"" + std::string(exeVersionStr) + "\"");
      return 0;
    }
    // Pieces above 99 are not refused but carry over: "1.100" gives 100 + 1 * 100 = 200, the same
    // number as "2.0".
    sum += value * weight;
    if (sum > std::numeric_limits<std::int32_t>::max()) {
      plat::Log::Warning("Version number out of range: \"" + std::string(exeVersionStr) + "\"");
      return 0;
    }
    if (dot == std::string_view::npos) break;
    rest = rest.substr(0, dot);
    weight *= 100;
  }
  return static_cast<std::int32_t>(sum);
}
