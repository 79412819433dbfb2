// Build constants several parts of the client read: the client version and its number, scene
// and music names, the log switches, the rarity colours and the matchmaking bot limits.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/core/Math.h"

struct GameConstants {
  // The two game servers, one request pass each.
  enum ServerType : std::int32_t { eAccountServer = 0, eLogicServer = 1 };

  static constexpr std::string_view Version = "0.0.17";
  static constexpr std::string_view BootStrapSceneName = "bootstrap";
  static constexpr std::string_view BattleSceneName = "battle";
  static constexpr std::string_view DummySceneName = "dummy";

  // Network trace lines are logged.
  static inline bool LOG_NETWORK_ENABLE = true;
  // The log helpers log at all.
  static inline bool LOG_ENABLE = true;

  // Entry q - 1 is the colour of rarity q (1 to 5).
  static inline std::array<plat::Color, 5> QualityColors = {
      plat::Color(1.0f, 0.976f, 0.674f, 1.0f), plat::Color(0.2666667f, 0.827451f, 0.0f, 1.0f),
      plat::Color(0.0f, 0.509f, 0.87f, 1.0f), plat::Color(0.6470588f, 0.0f, 0.945f, 1.0f),
      plat::Color(1.0f, 0.4f, 0.0f, 1.0f)};

  static constexpr std::string_view Bgm_Home = "Menu-Epic_Fantasy_Theme";
  static constexpr std::string_view Bgm_Battle = "Map_Music_Final";
  static constexpr std::string_view Bgm_Gacha = "Battle-Vanquisher_Loop";

  static constexpr std::int32_t Pvp_Bot_Max = 7;
  static constexpr float First_Pvp_Bot_Rate_Min = 3.0f;
  static constexpr float First_Pvp_Bot_Rate_Max = 5.0f;
  static constexpr float Pvp_Bot_Rate_Min = 0.1f;
  static constexpr float Pvp_Bot_Rate_Max = 5.0f;

  // The version number of Version (17), computed on first use and kept.
  static std::int32_t EXE_VERSION();

  // A dotted version text as one number: the pieces from the last to the first, weighted 1,
  // 100, 10000 and so on ("0.0.17" is 17, "1.2.3" is 10203). A text with a piece that is not
  // a decimal number, or whose number leaves the 32-bit range, gives 0 with a warning.
  static std::int32_t GenExeVersion(std::string_view exeVersionStr);
};
