// The wrapper through which the client reaches the key-value settings store, and the keys it
// keeps there. Per-player keys end in the current user id in decimal (0 before the first
// user-info answer and after a restart).
#pragma once
#include <string>
#include <string_view>

#include "client/services/boot/DataManager.h"
#include "client/services/data/BattleType.h"

namespace plat {
class SettingsStore;
}

class PlayerPrefsManager : public DataManagerSingletonBase<PlayerPrefsManager> {
 public:
  // Social id to log in with (string; empty: log in by device id) and its type (int).
  static constexpr std::string_view ACCOUNT_SOCIAL_ID = "account_social_id";
  static constexpr std::string_view ACCOUNT_SOCIAL_TYPE = "account_social_type";
  // Language index of the localised texts (int).
  static constexpr std::string_view GAME_LANGUAGE = "game_language";
  // UTC date digits of the last scheduled daily notice (string).
  static constexpr std::string_view DAILY_RESET = "daily_reset";
  // The home showcase list, "<unix sec>|id,id,..." (string).
  static constexpr std::string_view ROUND_CARD_ID = "RoundCardId";
  // Music and effect volumes (float, 0.5 when missing), kept by the audio manager.
  static constexpr std::string_view BGM_VOLUME = "BgmVolume";
  static constexpr std::string_view SFX_VOLUME = "SfxVolume";
  // The desktop's device id: a random id made once (string).
  static constexpr std::string_view DEVICE_ID = "device_id";

  // Per-player keys, built from the current user id at every access.
  static std::string DISABLE_PUSH();    // "disable_push_" + uid (int, 1: no push notices)
  static std::string PUSH_DIALOG();     // "push_dialog" + uid (int, present: asked)
  static std::string TOTRIAL_FINISH();  // "TotrialFinish" + uid (int, 1: skip the tutorial)
  static std::string RATE_TIMES();      // "RateTimes" + uid (int, rating-prompt counter)
  static std::string FIRST_BATTLE();    // "FirstBattle" + uid (int, 1: first battle done)
  // Battles ended per kind, per device: "BattleTimes_" + the kind's name (int).
  static std::string BATTLE_TIMES(BattleType type);

  // The store every manager and helper writes to. Until one is installed the values live in
  // memory only (a warning says so once). The store must outlive its use; null uninstalls.
  static void SetStore(plat::SettingsStore* store);
  static plat::SettingsStore& Store();

  // Writes without saving; the values become durable at the next Save.
  void SetInt(std::string_view key, int Value);
  void SetString(std::string_view key, std::string_view Value);
  // Stores the integer as a float.
  void SetFloat(std::string_view key, int Value);
  // The stored value; 0, 0 or "" when the key is missing.
  int GetInt(std::string_view key) const;
  float GetFloat(std::string_view key) const;
  std::string GetString(std::string_view key) const;
  bool HasKey(std::string_view strKey) const;
  void DeleteKey(std::string_view key);
  void DeleateAll();
  // Writes the store to the device; false when that failed (the store logs why).
  bool Save();

  // Holds no state.
  void Reset() override {}
};
