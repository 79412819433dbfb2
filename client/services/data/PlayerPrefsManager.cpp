// The settings-store wrapper and the per-player keys.
#include "client/services/data/PlayerPrefsManager.h"

#include <memory>

#include "client/services/data/CommonManager.h"
#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

namespace {
plat::SettingsStore* s_Store = nullptr;

std::string PerPlayer(std::string_view prefix) {
  return std::string(prefix) + std::to_string(CommonManager::Instance().Uid());
}
}  // namespace

std::string PlayerPrefsManager::DISABLE_PUSH() { return PerPlayer("disable_push_"); }
std::string PlayerPrefsManager::PUSH_DIALOG() { return PerPlayer("push_dialog"); }
std::string PlayerPrefsManager::TOTRIAL_FINISH() { return PerPlayer("TotrialFinish"); }
std::string PlayerPrefsManager::RATE_TIMES() { return PerPlayer("RateTimes"); }
std::string PlayerPrefsManager::FIRST_BATTLE() { return PerPlayer("FirstBattle"); }
std::string PlayerPrefsManager::BATTLE_TIMES(BattleType type) { return "BattleTimes_" + BattleTypeName(type); }

void PlayerPrefsManager::SetStore(plat::SettingsStore* store) { s_Store = store; }

plat::SettingsStore& PlayerPrefsManager::Store() {
  if (s_Store == nullptr) {
    static std::unique_ptr<plat::MemorySettings> fallback;
    if (!fallback) {
      fallback = std::make_unique<plat::MemorySettings>();
      plat::Log::Warning("No settings store installed: settings are kept in memory only");
    }
    return *fallback;
  }
  return *s_Store;
}

void PlayerPrefsManager::SetInt(std::string_view key, int Value) { Store().SetInt(key, Value); }
void PlayerPrefsManager::SetString(std::string_view key, std::string_view Value) { Store().SetString(key, Value); }
void PlayerPrefsManager::SetFloat(std::string_view key, int Value) { Store().SetFloat(key, static_cast<float>(Value)); }
int PlayerPrefsManager::GetInt(std::string_view key) const { return Store().GetInt(key, 0); }
float PlayerPrefsManager::GetFloat(std::string_view key) const { return Store().GetFloat(key, 0.0f); }
std::string PlayerPrefsManager::GetString(std::string_view key) const { return Store().GetString(key, ""); }
bool PlayerPrefsManager::HasKey(std::string_view strKey) const { return Store().HasKey(strKey); }
void PlayerPrefsManager::DeleteKey(std::string_view key) { Store().DeleteKey(key); }
void PlayerPrefsManager::DeleateAll() { Store().DeleteAll(); }

bool PlayerPrefsManager::Save() { return Store().Save(); }
