// Column names per table file, in column order.
#include "config/DataDefine.h"

namespace {
// Maps a table file name to its ordered list of column names, and a column number to one name in
// that list. The position in a list is the column number, so each list must keep the order of the
// matching DataDefine constants; a name inserted in the middle shifts all later ones. ColumnName
// goes through ColumnNames and turns an unknown file or column into an empty string. The lists
// hold views of string literals, which live as long as the program, so no text is copied until
// ColumnName builds its result.
const std::vector<std::string_view> kModelAmmo = {"Name", "Lv1", "Lv2", "Lv3", "Lv4", "Lv5", "Lv6", "Lv7", "Lv8", "Lv9", "Lv10", "Lv11"};
const std::vector<std::string_view> kModelUnit = {"Name", "Lv1", "Lv2", "Lv3", "Lv4", "Lv5", "Lv6", "Lv7", "Lv8", "Lv9", "Lv10", "Lv11"};
const std::vector<std::string_view> kModelSkill = {"Name", "Lv1", "Lv2", "Lv3", "Lv4", "Lv5", "Lv6", "Lv7", "Lv8", "Lv9", "Lv10", "Lv11"};
const std::vector<std::string_view> kUnitUnit = {"Id", "Icon", "Spec", "UnitType", "Name", "Card", "Config", "Level", "HP", "SkillId", "MPSpdAtk", "MPAtkMax", "MPSpdDmg", "MPDmgMax", "PhysicResist", "MagicResist", "AfterRun", "AtkInterval", "AtkPhysicPower", "AtkRange", "RangeBone", "BulletConfig", "BulletCollideFx", "BulletSpeed", "BallisticHeight", "Quality", "Cost", "SoldPrice", "Weight", "Height", "SpawnSfx", "PlayerHpDamage"};
const std::vector<std::string_view> kSkillSkill = {"SkillId", "Icon", "Name", "Describe", "TipsName", "TipsDesc", "Lv", "CD", "Damage", "DamageType", "Duration", "Radius", "BulletConfig", "BuffDamage", "BuffSpeed", "BuffDamageTaken", "BuffStun", "BuffDisarm", "BuffMute", "BuffCleave", "BuffStaticPosition", "BuffMagicResist", "BuffPhysicResist", "BuffEvasion", "BuffHpRec", "BuffMiss", "Param1", "Param2", "Param3", "EffectPrefab", "SpawnSfx"};
const std::vector<std::string_view> kPlayerLevel = {"PlayerLv", "Exp", "Chesses", "Quality1Drop", "Quality2Drop", "Quality3Drop", "Quality4Drop", "Quality5Drop"};
const std::vector<std::string_view> kPlayerAccountLv = {"Lv", "Exp", "AvatarGacha"};
const std::vector<std::string_view> kSynergySynergy = {"SynergyId", "Icon", "Name", "Desc", "SynergyType", "Tier1Num", "Tier1Val", "Tier2Num", "Tier2Val", "Tier3Num", "Tier3Val", "SkillId"};
const std::vector<std::string_view> kRoundRound = {"Round", "Opponent", "BaseGold", "WinGold", "Damage", "Quality1Drop", "Quality2Drop", "Quality3Drop", "Quality4Drop", "TimePickUpCard", "ItemIfDrop", "MaxRoundTime"};
// The stat names run from "AtkPhyPower" (7) to "ReturnDmg" (20) and line up with eItemEffect
// 0..13. Match them by number, not by spelling: "PhyResist" at 10 is eItemEffect::PhysicResist, 10
// - 7 = 3.
const std::vector<std::string_view> kItemsItems = {"Id", "Icon", "NameId", "DesId", "Info", "Tier", "Weight", "AtkPhyPower", "AtkSpeed", "ReduceAtkSpeed", "PhyResist", "MagResist", "ReducePhyResist", "ReduceMagResist", "MaxHp", "HpRecPerSec", "MPSpdAtk", "MPSpdDmg", "LifeSteal", "BlockDmg", "ReturnDmg", "SelfSkill", "Range", "Interval", "TargetNum", "AdditionalSpec", "P1", "P2"};
const std::vector<std::string_view> kLeagueLeague = {"LeagueLv", "Name", "Icon", "LeagueScore", "MaxSweetsPerDay", "Frame", "ResetScore", "SeasonRewardGem"};
const std::vector<std::string_view> kLeagueLeagueReward = {"LeagueLv", "Rank", "Score", "Sweets", "PlayerExp"};
const std::vector<std::string_view> kAvatarAvatar = {"AvatarIdx", "Name", "Icon", "RewardType"};
const std::vector<std::string_view> kPaymentPayment = {"No", "Id", "Name", "Gem", "FirstPurchase", "Bonus", "Hot", "Price"};
}  // namespace

// The match is exact and case-sensitive, so "tunit" gives nullptr. The lists belong to this file;
// callers must not delete the result.
const std::vector<std::string_view>* DataDefine::ColumnNames(std::string_view fileName) {
  if (fileName == "tModelAmmo") return &kModelAmmo;
  if (fileName == "tModelUnit") return &kModelUnit;
  if (fileName == "tModelSkill") return &kModelSkill;
  // Tower and hero files share the unit model list, so a change to kModelUnit renames columns for
  // three files.
  if (fileName == "tModelTower") return &kModelUnit;
  if (fileName == "tModelHero") return &kModelUnit;
  if (fileName == "tUnit") return &kUnitUnit;
  if (fileName == "tSkill") return &kSkillSkill;
  if (fileName == "tPlayerLv") return &kPlayerLevel;
  if (fileName == "tAccountLv") return &kPlayerAccountLv;
  if (fileName == "tSynergy") return &kSynergySynergy;
  if (fileName == "tRound") return &kRoundRound;
  if (fileName == "tItems") return &kItemsItems;
  if (fileName == "tLeague") return &kLeagueLeague;
  if (fileName == "tLeagueReward") return &kLeagueLeagueReward;
  if (fileName == "tAvatar") return &kAvatarAvatar;
  if (fileName == "tPayment") return &kPaymentPayment;
  return nullptr;
}

std::string DataDefine::ColumnName(std::string_view fileName, int column) {
  const std::vector<std::string_view>* names = ColumnNames(fileName);
  // The null test has to come first, since size() needs a list. Negative numbers are refused
  // before the cast to an unsigned type. For "tAccountLv", column 2 gives "AvatarGacha", while 3
  // equals the size and gives "".
  if (names == nullptr || column < 0 || static_cast<std::size_t>(column) >= names->size()) return {};
  return std::string((*names)[static_cast<std::size_t>(column)]);
}
