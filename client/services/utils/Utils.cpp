// The device id, hashing, hexadecimal and number helpers, folders, device helpers, object
// trees and duration texts.
#include "client/services/utils/Utils.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <random>

#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/utils/Device.h"
#include "client/services/diagnostics/Redaction.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/Settings.h"

namespace {
// Static helpers that share little but the hexadecimal writer: GetString makes both the device id
// and the MD5 text, and IsDeviceId accepts just the form it writes. Two pieces of state outlive a
// call: the folder override that UserDataFolder reads, and the path that SAVE_PATH works out once.
// An override therefore has to be set before the first SAVE_PATH call if the save folder is to
// follow it.
constexpr std::size_t kDeviceIdBytes = 16;

bool IsDeviceId(std::string_view id) {
  if (id.size() != kDeviceIdBytes * 2) return false;
  // Upper-case digits are refused as well, because GetString writes lower case.
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string NewDeviceId() {
  std::array<std::uint8_t, kDeviceIdBytes> bytes{};
  // RAND_bytes answers 1 on success; otherwise each byte is the low 8 bits of one random_device
  // value.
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
  // A missing or damaged value fails the form check and is replaced. The new id is saved at once,
  // so that the next start finds it.
  if (!IsDeviceId(id)) {
    id = NewDeviceId();
    prefs.SetString(PlayerPrefsManager::DEVICE_ID, id);
    prefs.Save();
  }
  // Done on each call and not just for a new id, so an id read back from the settings is redacted
  // too.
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
  // The buffer has room for the largest digest; EVP_Digest reports the real length, 16 bytes for
  // MD5, and the span below cuts off the rest.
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
    // A blank goes before a digit when the number of digits left is a multiple of three. For
    // 1234567 that is at i = 1 (six left) and i = 4 (three left), giving "1 234 567". The test i >
    // 0 keeps 123456 from starting with a blank.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}

std::filesystem::path Utils::UserDataFolder() {
  const std::filesystem::path& folder = DataFolderOverride();
  return folder.empty() ? plat::UserDataFolder("qel") : folder;
}

// An empty path removes the override, since UserDataFolder reads empty as not set.
void Utils::SetUserDataFolder(std::filesystem::path folder) { DataFolderOverride() = std::move(folder); }

const std::string& Utils::SAVE_PATH() {
  static const std::string path = [] {
    const std::filesystem::path folder = UserDataFolder() / "Saves";
    std::error_code ec;
    // This overload reports through ec instead of throwing; after a failure the path is still
    // returned.
    std::filesystem::create_directories(folder, ec);
    if (ec) plat::Log::Error("Cannot make the save folder " + folder.string() + ": " + ec.message());
    std::string text = folder.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
  }();
  return path;
}

std::string Utils::GetDeviceNameByDeviceType(int) { return "android"; }

bool Utils::IsKindleDevice() {
  static constexpr std::string_view kModels[] = {"Amazon KFOT",   "Amazon KFTT",   "Amazon KFJWA",
                                                 "Amazon KFJWI",  "Amazon KFSOWI", "Amazon KFTHWA",
                                                 "Amazon KFHWI",  "Amazon KFAPWA", "Amazon KFAPWI"};
  const std::string& model = DeviceInfo::Current().m_Model;
  // The whole model text has to be equal; a shared beginning is not enough.
  for (std::string_view m : kModels)
    if (model == m) return true;
  return false;
}

plat::Transform* Utils::FindChildRecursion(plat::Transform* t, std::string_view name) {
  return t ? t->FindDeep(name) : nullptr;
}

void Utils::SetLayerRecursively(plat::GameObject* obj, int layer) {
  if (!obj) return;
  obj->SetLayer(layer);
  for (plat::Transform* c : obj->GetTransform().Children()) SetLayerRecursively(&c->GetGameObject(), layer);
}

namespace {
// The number with one leading blank (or "0") below 10.
std::string Padded(int v, char pad) {
  std::string s = std::to_string(v);
  if (v < 10) s.insert(s.begin(), pad);
  return s;
}
}  // namespace

std::string Utils::SecondToString(int second) {
  if (second <= 0) return "0s";
  const int d = second / 86400, h = second % 86400 / 3600, m = second % 3600 / 60, s = second % 60;
  std::string out;
  auto part = [&out](int v, char unit) {
    if (!out.empty()) out += ' ';
    out += Padded(v, ' ');
    out += unit;
  };
  // At most two units are shown and the rest is cut off, not rounded: 86399 gives "23h 59m"
  // without its 59 seconds.
  if (d > 0) {
    out = std::to_string(d) + 'd';
    if (h > 0) part(h, 'h');
  } else if (h > 0) {
    part(h, 'h');
    if (m > 0) part(m, 'm');
  } else {
    if (m > 0) part(m, 'm');
    if (s > 0) part(s, 's');
  }
  return out;
}

std::string Utils::SecondToString2(int second) {
  // In 64 bits, so that the most negative int has an absolute value.
  const std::int64_t all = second;
  std::int64_t rest = all < 0 ? -all : all;
  std::string out = all < 0 ? "-" : "";
  auto part = [&out](std::int64_t v, char unit) {
    out += Padded(static_cast<int>(v), '0');
    out += unit;
    out += ' ';
  };
  if (rest >= 86400) {
    part(rest / 86400, 'd');
    rest %= 86400;
  }
  // Hours are left out when zero even after days, so 86400 gives "01d 00m 00s ".
  if (rest >= 3600) {
    part(rest / 3600, 'h');
    rest %= 3600;
  }
  part(rest / 60, 'm');
  part(rest % 60, 's');
  return out;
}
