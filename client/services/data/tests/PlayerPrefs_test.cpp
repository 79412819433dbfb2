// The stored settings: missing values on a fresh install, per-player keys, shared counters.
#include <gtest/gtest.h>

#include "client/services/data/CommonManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/testing/ServicesTestKit.h"

using ServicesPlayerPrefs = ServicesTest;

// Checks the stored settings through PlayerPrefsManager and CommonManager against the settings
// store of the shared fixture. Some keys are fixed names, while others are functions that add the
// current uid each time they are called, so SetUid decides which player's values the later reads
// and writes reach. Battle counts leave the uid out and stay common to all players. Setters change
// the store at once, but the save count moves only with Save.
TEST_F(ServicesPlayerPrefs, AFreshInstallGivesEveryMissingValue) {
  PlayerPrefsManager& prefs = PlayerPrefsManager::Instance();
  EXPECT_EQ(prefs.GetString(PlayerPrefsManager::ACCOUNT_SOCIAL_ID), "");
  EXPECT_EQ(prefs.GetInt(PlayerPrefsManager::ACCOUNT_SOCIAL_TYPE), 0);
  EXPECT_EQ(prefs.GetInt(PlayerPrefsManager::GAME_LANGUAGE), 0);
  EXPECT_EQ(prefs.GetString(PlayerPrefsManager::DAILY_RESET), "");
  // GetInt gives 0 for a missing key as well as for a stored 0, so only HasKey can tell the two
  // apart.
  EXPECT_FALSE(prefs.HasKey(PlayerPrefsManager::ROUND_CARD_ID));
  EXPECT_FALSE(prefs.HasKey(PlayerPrefsManager::PUSH_DIALOG()));
  for (const std::string& key : {PlayerPrefsManager::TOTRIAL_FINISH(), PlayerPrefsManager::RATE_TIMES(),
                                 PlayerPrefsManager::FIRST_BATTLE(), PlayerPrefsManager::DISABLE_PUSH()})
    EXPECT_EQ(prefs.GetInt(key), 0) << key;
  EXPECT_EQ(prefs.GetFloat(PlayerPrefsManager::BGM_VOLUME), 0.0f);
  EXPECT_EQ(CommonManager::Instance().GetPlayerBattleTimes(BattleType::Pvp), 0);
  EXPECT_EQ(CommonManager::Instance().OnGetRateTimes(), 0);
}

TEST_F(ServicesPlayerPrefs, PerPlayerKeysEndInTheCurrentUidAndBattleCountsAreShared) {
  // Before the first user-info answer the keys are those of uid 0.
  EXPECT_EQ(PlayerPrefsManager::TOTRIAL_FINISH(), "TotrialFinish0");
  CommonManager::Instance().SetUid(305);
  EXPECT_EQ(PlayerPrefsManager::TOTRIAL_FINISH(), "TotrialFinish305");
  EXPECT_EQ(PlayerPrefsManager::RATE_TIMES(), "RateTimes305");
  EXPECT_EQ(PlayerPrefsManager::FIRST_BATTLE(), "FirstBattle305");
  // The separator is part of the stored name: this key has an underscore before the uid,
  // push_dialog has none. Changing either would leave values already stored under the old name
  // unreachable.
  EXPECT_EQ(PlayerPrefsManager::DISABLE_PUSH(), "disable_push_305");
  EXPECT_EQ(PlayerPrefsManager::PUSH_DIALOG(), "push_dialog305");
  EXPECT_EQ(PlayerPrefsManager::BATTLE_TIMES(BattleType::None), "BattleTimes_None");
  EXPECT_EQ(PlayerPrefsManager::BATTLE_TIMES(BattleType::FriendAttack), "BattleTimes_FriendAttack");

  // Two players on one device: their own tutorial and rating keys, one battle count.
  PlayerPrefsManager& prefs = PlayerPrefsManager::Instance();
  // The key is built anew in each call. A key string kept from before SetUid would still point at
  // the previous player's value.
  prefs.SetInt(PlayerPrefsManager::TOTRIAL_FINISH(), 1);
  prefs.SetInt(PlayerPrefsManager::RATE_TIMES(), 3);
  prefs.SetInt(PlayerPrefsManager::BATTLE_TIMES(BattleType::Pve), 4);
  CommonManager::Instance().SetUid(17);
  // Uid 17 has stored nothing, so the tutorial value 1 and the rating count 3 of uid 305 must not
  // show here.
  EXPECT_EQ(prefs.GetInt(PlayerPrefsManager::TOTRIAL_FINISH()), 0);
  EXPECT_EQ(CommonManager::Instance().OnGetRateTimes(), 0);
  EXPECT_EQ(CommonManager::Instance().GetPlayerBattleTimes(BattleType::Pve), 4);
  CommonManager::Instance().SetUid(305);
  // Switching players hides values but does not delete them: the 3 stored under RateTimes305 is
  // back.
  EXPECT_EQ(CommonManager::Instance().OnGetRateTimes(), 3);
}

TEST_F(ServicesPlayerPrefs, ValuesReachTheInstalledStoreAndAreSavedOnlyWhenAsked) {
  PlayerPrefsManager& prefs = PlayerPrefsManager::Instance();
  prefs.SetFloat(PlayerPrefsManager::SFX_VOLUME, 1);  // an integer stored as a float
  prefs.SetString(PlayerPrefsManager::ACCOUNT_SOCIAL_ID, "FB_42");
  // Read from the store by its literal name, which checks the key's text as well as the value.
  EXPECT_EQ(m_Settings.GetFloat("SfxVolume"), 1.0f);
  EXPECT_EQ(prefs.GetInt(PlayerPrefsManager::SFX_VOLUME), 0);  // read only as the kind stored
  // Two values have been set by now and neither triggered a save; the single Save below accounts
  // for the whole count of 1.
  EXPECT_EQ(m_Settings.SaveCount(), 0);
  EXPECT_TRUE(prefs.Save());
  EXPECT_EQ(m_Settings.SaveCount(), 1);

  // The device's settings cleared: the next start logs in by device id again.
  prefs.DeleateAll();
  EXPECT_EQ(prefs.GetString(PlayerPrefsManager::ACCOUNT_SOCIAL_ID), "");
  // Writing after the full clear shows that the store still takes values, and DeleteKey then
  // removes just this one.
  prefs.SetInt(PlayerPrefsManager::GAME_LANGUAGE, 3);
  prefs.DeleteKey(PlayerPrefsManager::GAME_LANGUAGE);
  EXPECT_FALSE(prefs.HasKey(PlayerPrefsManager::GAME_LANGUAGE));
}
