// The device id, hashing, hexadecimal and number helpers.
#include "client/services/utils/Utils.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <random>

#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/diagnostics/Redaction.h"
#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

namespace {
constexpr std::size_t kDeviceIdBytes = 16;

bool IsDeviceId(std::string_view id) {
  if (id.size() != kDeviceIdBytes * 2) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string NewDeviceId() {
  std::array<std::uint8_t, kDeviceIdBytes> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
  }
  return Utils::GetString(bytes);
}

std::filesystem::path& DataFolderOverride() {
  static std::filesystem::path folder;
  return folder;
}
}  // namespace

std::string Utils::GetUniqueIdentifier() {
  PlayerPrefsManager& prefs = PlayerPrefsManager::Instance();
  std::string id = prefs.GetString(PlayerPrefsManager::DEVICE_ID);
  if (!IsDeviceId(id)) {
    id = NewDeviceId();
    prefs.SetString(PlayerPrefsManager::DEVICE_ID, id);
    prefs.Save();
  }
  Redaction::AddSecret(id);
  return id;
}

std::string Utils::GetString(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

std::string Utils::GetMd5Hash(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1) {
    // Only a broken crypto library gets here; an empty text never matches a real digest.
    plat::Log::Error("MD5 is not available");
    return std::string();
  }
  return GetString(std::span<const std::uint8_t>(digest.data(), length));
}

std::string Utils::GetMd5Hash(std::string_view text) {
  return GetMd5Hash(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Utils::GetFormatStringFromInt(int val) {
  if (val <= 0) return "0";
  const std::string digits = std::to_string(val);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}

std::filesystem::path Utils::UserDataFolder() {
  const std::filesystem::path& folder = DataFolderOverride();
  return folder.empty() ? plat::UserDataFolder("qel") : folder;
}

void Utils::SetUserDataFolder(std::filesystem::path folder) { DataFolderOverride() = std::move(folder); }
