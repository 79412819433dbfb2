// Column numbers of every table file, and the column names per file for tools and messages.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Gives table columns compile-time numbers, so code that reads a row can name a column instead of
// writing its position. The constants come in groups, one per table layout, and the numbering
// restarts at 0 in each, so a number means something only together with its file. Where
// DataDefine.cpp has a name list for the layout, both must stay in step: ColumnName uses the
// number as an index, and the compiler does not compare the two. Inserting a column means
// renumbering the later constants of its group and adding the name at the same position in the
// list.
struct DataDefine {
  // The name takes column 0, so the number of a level column equals its level: Lv7 is column 7. As
  // static constexpr members these are implicitly inline from C++17 on, which std::string_view
  // requires anyway, so they need no definition in a .cpp file.
  static constexpr std::int32_t Model_Ammo_Name = 0;
  static constexpr std::int32_t Model_Ammo_Lv1 = 1;
  static constexpr std::int32_t Model_Ammo_Lv2 = 2;
  static constexpr std::int32_t Model_Ammo_Lv3 = 3;
  static constexpr std::int32_t Model_Ammo_Lv4 = 4;
  static constexpr std::int32_t Model_Ammo_Lv5 = 5;
  static constexpr std::int32_t Model_Ammo_Lv6 = 6;
  static constexpr std::int32_t Model_Ammo_Lv7 = 7;
  static constexpr std::int32_t Model_Ammo_Lv8 = 8;
  static constexpr std::int32_t Model_Ammo_Lv9 = 9;
  static constexpr std::int32_t Model_Ammo_Lv10 = 10;
  static constexpr std::int32_t Model_Ammo_Lv11 = 11;

  // ColumnNames answers "tModelTower" and "tModelHero" with the unit model list as well, so these
  // numbers fit all three files and a change here must suit each of them.
  static constexpr std::int32_t Model_Unit_Name = 0;
  static constexpr std::int32_t Model_Unit_Lv1 = 1;
  static constexpr std::int32_t Model_Unit_Lv2 = 2;
  static constexpr std::int32_t Model_Unit_Lv3 = 3;
  static constexpr std::int32_t Model_Unit_Lv4 = 4;
  static constexpr std::int32_t Model_Unit_Lv5 = 5;
  static constexpr std::int32_t Model_Unit_Lv6 = 6;
  static constexpr std::int32_t Model_Unit_Lv7 = 7;
  static constexpr std::int32_t Model_Unit_Lv8 = 8;
  static constexpr std::int32_t Model_Unit_Lv9 = 9;
  static constexpr std::int32_t Model_Unit_Lv10 = 10;
  static constexpr std::int32_t Model_Unit_Lv11 = 11;

  // The numbers equal those of the ammo and unit models, but this layout has its own name list,
  // kModelSkill, and can change without the others.
  static constexpr std::int32_t Model_Skill_Name = 0;
  static constexpr std::int32_t Model_Skill_Lv1 = 1;
  static constexpr std::int32_t Model_Skill_Lv2 = 2;
  static constexpr std::int32_t Model_Skill_Lv3 = 3;
  static constexpr std::int32_t Model_Skill_Lv4 = 4;
  static constexpr std::int32_t Model_Skill_Lv5 = 5;
  static constexpr std::int32_t Model_Skill_Lv6 = 6;
  static constexpr std::int32_t Model_Skill_Lv7 = 7;
  static constexpr std::int32_t Model_Skill_Lv8 = 8;
  static constexpr std::int32_t Model_Skill_Lv9 = 9;
  static constexpr std::int32_t Model_Skill_Lv10 = 10;
  static constexpr std::int32_t Model_Skill_Lv11 = 11;

  // The unit layout has 32 columns, 0..31; ColumnName returns "" for "tUnit" from 32 on.
  static constexpr std::int32_t Unit_Unit_Id = 0;
  static constexpr std::int32_t Unit_Unit_Icon = 1;
  static constexpr std::int32_t Unit_Unit_Spec = 2;
  static constexpr std::int32_t Unit_Unit_UnitType = 3;
  static constexpr std::int32_t Unit_Unit_Name = 4;
  static constexpr std::int32_t Unit_Unit_Card = 5;
  static constexpr std::int32_t Unit_Unit_Config = 6;
  static constexpr std::int32_t Unit_Unit_Level = 7;
  static constexpr std::int32_t Unit_Unit_HP = 8;
  // SkillId is column 9 here, 0 in the skill group and 11 in the synergy group. All the constants
  // are plain integers, so using one from the wrong group compiles and reads a different column.
  static constexpr std::int32_t Unit_Unit_SkillId = 9;
  static constexpr std::int32_t Unit_Unit_MPSpdAtk = 10;
  static constexpr std::int32_t Unit_Unit_MPAtkMax = 11;
  static constexpr std::int32_t Unit_Unit_MPSpdDmg = 12;
  static constexpr std::int32_t Unit_Unit_MPDmgMax = 13;
  // Physic comes before magic here (14, 15), while the skill group has BuffMagicResist (21) before
  // BuffPhysicResist (22). Stepping from one resist to the other by adding 1 therefore does not
  // carry over between the groups.
  static constexpr std::int32_t Unit_Unit_PhysicResist = 14;
  static constexpr std::int32_t Unit_Unit_MagicResist = 15;
  static constexpr std::int32_t Unit_Unit_AfterRun = 16;
  static constexpr std::int32_t Unit_Unit_AtkInterval = 17;
  static constexpr std::int32_t Unit_Unit_AtkPhysicPower = 18;
  static constexpr std::int32_t Unit_Unit_AtkRange = 19;
  static constexpr std::int32_t Unit_Unit_RangeBone = 20;
  static constexpr std::int32_t Unit_Unit_BulletConfig = 21;
  static constexpr std::int32_t Unit_Unit_BulletCollideFx = 22;
  static constexpr std::int32_t Unit_Unit_BulletSpeed = 23;
  static constexpr std::int32_t Unit_Unit_BallisticHeight = 24;
  static constexpr std::int32_t Unit_Unit_Quality = 25;
  static constexpr std::int32_t Unit_Unit_Cost = 26;
  static constexpr std::int32_t Unit_Unit_SoldPrice = 27;
  static constexpr std::int32_t Unit_Unit_Weight = 28;
  static constexpr std::int32_t Unit_Unit_Height = 29;
  // Equal to Skill_Skill_SpawnSfx (30) only by position; here another column follows, while in the
  // skill group it is the last one.
  static constexpr std::int32_t Unit_Unit_SpawnSfx = 30;
  static constexpr std::int32_t Unit_Unit_PlayerHpDamage = 31;

  // ColumnNames has no branch for this layout, so there is no name list to keep in step with these
  // numbers.
  static constexpr std::int32_t AssetBundle_AssetBundle_BundleFileName = 0;
  static constexpr std::int32_t AssetBundle_AssetBundle_Bundle = 1;
  static constexpr std::int32_t AssetBundle_AssetBundle_File = 2;
  static constexpr std::int32_t AssetBundle_AssetBundle_Folder = 3;
  static constexpr std::int32_t AssetBundle_AssetBundle_Ext = 4;
  static constexpr std::int32_t AssetBundle_AssetBundle_DownloadFirst = 5;

  // The skill layout has 31 columns, 0..30, one fewer than the unit layout.
  static constexpr std::int32_t Skill_Skill_SkillId = 0;
  static constexpr std::int32_t Skill_Skill_Icon = 1;
  static constexpr std::int32_t Skill_Skill_Name = 2;
  static constexpr std::int32_t Skill_Skill_Describe = 3;
  static constexpr std::int32_t Skill_Skill_TipsName = 4;
  static constexpr std::int32_t Skill_Skill_TipsDesc = 5;
  // ConfigLibInterface::GetSkillData asks for a level along with the skill id, so an id by itself
  // does not select a row.
  static constexpr std::int32_t Skill_Skill_Lv = 6;
  static constexpr std::int32_t Skill_Skill_CD = 7;
  static constexpr std::int32_t Skill_Skill_Damage = 8;
  static constexpr std::int32_t Skill_Skill_DamageType = 9;
  static constexpr std::int32_t Skill_Skill_Duration = 10;
  static constexpr std::int32_t Skill_Skill_Radius = 11;
  static constexpr std::int32_t Skill_Skill_BulletConfig = 12;
  // The buff columns form one unbroken block, 13..25. A column added at its end would take 26 and
  // move Param1 to 27 and everything after it up by one.
  static constexpr std::int32_t Skill_Skill_BuffDamage = 13;
  static constexpr std::int32_t Skill_Skill_BuffSpeed = 14;
  static constexpr std::int32_t Skill_Skill_BuffDamageTaken = 15;
  static constexpr std::int32_t Skill_Skill_BuffStun = 16;
  static constexpr std::int32_t Skill_Skill_BuffDisarm = 17;
  static constexpr std::int32_t Skill_Skill_BuffMute = 18;
  static constexpr std::int32_t Skill_Skill_BuffCleave = 19;
  static constexpr std::int32_t Skill_Skill_BuffStaticPosition = 20;
  static constexpr std::int32_t Skill_Skill_BuffMagicResist = 21;
  static constexpr std::int32_t Skill_Skill_BuffPhysicResist = 22;
  static constexpr std::int32_t Skill_Skill_BuffEvasion = 23;
  static constexpr std::int32_t Skill_Skill_BuffHpRec = 24;
  static constexpr std::int32_t Skill_Skill_BuffMiss = 25;
  // Parameter N is column 25 + N, so Param3 is 28.
  static constexpr std::int32_t Skill_Skill_Param1 = 26;
  static constexpr std::int32_t Skill_Skill_Param2 = 27;
  static constexpr std::int32_t Skill_Skill_Param3 = 28;
  static constexpr std::int32_t Skill_Skill_EffectPrefab = 29;
  static constexpr std::int32_t Skill_Skill_SpawnSfx = 30;

  static constexpr std::int32_t Player_Level_PlayerLv = 0;
  static constexpr std::int32_t Player_Level_Exp = 1;
  static constexpr std::int32_t Player_Level_Chesses = 2;
  // The drop column of quality N is N + 2, which puts Quality5Drop at 7. The round group uses N +
  // 4 instead, so the offset cannot be shared.
  static constexpr std::int32_t Player_Level_Quality1Drop = 3;
  static constexpr std::int32_t Player_Level_Quality2Drop = 4;
  static constexpr std::int32_t Player_Level_Quality3Drop = 5;
  static constexpr std::int32_t Player_Level_Quality4Drop = 6;
  static constexpr std::int32_t Player_Level_Quality5Drop = 7;

  // The first two columns, level and Exp, sit where the player level group has them, but column 2
  // is AvatarGacha here and Chesses there.
  static constexpr std::int32_t Player_AccountLv_Lv = 0;
  static constexpr std::int32_t Player_AccountLv_Exp = 1;
  static constexpr std::int32_t Player_AccountLv_AvatarGacha = 2;

  static constexpr std::int32_t Synergy_Synergy_SynergyId = 0;
  static constexpr std::int32_t Synergy_Synergy_Icon = 1;
  static constexpr std::int32_t Synergy_Synergy_Name = 2;
  static constexpr std::int32_t Synergy_Synergy_Desc = 3;
  // In eUnitSpecType, 1 is Spec and 2 is Class; 0 has no member.
  static constexpr std::int32_t Synergy_Synergy_SynergyType = 4;
  // Tier N takes two neighbouring columns, Num at 3 + 2N and Val at 4 + 2N, so tier 2 uses 7 and
  // 8. A fourth tier would need 11 and 12 and push SkillId from 11 to 13.
  static constexpr std::int32_t Synergy_Synergy_Tier1Num = 5;
  static constexpr std::int32_t Synergy_Synergy_Tier1Val = 6;
  static constexpr std::int32_t Synergy_Synergy_Tier2Num = 7;
  static constexpr std::int32_t Synergy_Synergy_Tier2Val = 8;
  static constexpr std::int32_t Synergy_Synergy_Tier3Num = 9;
  static constexpr std::int32_t Synergy_Synergy_Tier3Val = 10;
  static constexpr std::int32_t Synergy_Synergy_SkillId = 11;

  static constexpr std::int32_t Round_Round_Round = 0;
  static constexpr std::int32_t Round_Round_Opponent = 1;
  static constexpr std::int32_t Round_Round_BaseGold = 2;
  static constexpr std::int32_t Round_Round_WinGold = 3;
  static constexpr std::int32_t Round_Round_Damage = 4;
  // The drop column of quality N is N + 4. There are four qualities here against five in the
  // player level group: a loop running to 5 would reach column 9, which is TimePickUpCard.
  static constexpr std::int32_t Round_Round_Quality1Drop = 5;
  static constexpr std::int32_t Round_Round_Quality2Drop = 6;
  static constexpr std::int32_t Round_Round_Quality3Drop = 7;
  static constexpr std::int32_t Round_Round_Quality4Drop = 8;
  static constexpr std::int32_t Round_Round_TimePickUpCard = 9;
  static constexpr std::int32_t Round_Round_ItemIfDrop = 10;
  static constexpr std::int32_t Round_Round_MaxRoundTime = 11;

  // The item layout has 28 columns: descriptive ones first (0..6), then the stats (7..20), then
  // the rest (21..27).
  static constexpr std::int32_t Items_Items_Id = 0;
  static constexpr std::int32_t Items_Items_Icon = 1;
  static constexpr std::int32_t Items_Items_NameId = 2;
  static constexpr std::int32_t Items_Items_DesId = 3;
  static constexpr std::int32_t Items_Items_Info = 4;
  static constexpr std::int32_t Items_Items_Tier = 5;
  static constexpr std::int32_t Items_Items_Weight = 6;
  // Start of the stat block. An eItemEffect value is the column minus 7, so HpRecPerSec gives 15 -
  // 7 = 8, HpRec. Inserting, removing or reordering columns up to ReturnDmg without adapting
  // eItemEffect would pair values with the wrong stat.
  static constexpr std::int32_t Items_Items_AtkPhyPower = 7;
  static constexpr std::int32_t Items_Items_AtkSpeed = 8;
  static constexpr std::int32_t Items_Items_ReduceAtkSpeed = 9;
  static constexpr std::int32_t Items_Items_PhyResist = 10;
  static constexpr std::int32_t Items_Items_MagResist = 11;
  static constexpr std::int32_t Items_Items_ReducePhyResist = 12;
  static constexpr std::int32_t Items_Items_ReduceMagResist = 13;
  static constexpr std::int32_t Items_Items_MaxHp = 14;
  static constexpr std::int32_t Items_Items_HpRecPerSec = 15;
  static constexpr std::int32_t Items_Items_MPSpdAtk = 16;
  static constexpr std::int32_t Items_Items_MPSpdDmg = 17;
  static constexpr std::int32_t Items_Items_LifeSteal = 18;
  static constexpr std::int32_t Items_Items_BlockDmg = 19;
  static constexpr std::int32_t Items_Items_ReturnDmg = 20;
  // First column after the stats: 21 - 7 = 14 has no eItemEffect member, so a walk over the stat
  // columns must end at ReturnDmg (20).
  static constexpr std::int32_t Items_Items_SelfSkill = 21;
  static constexpr std::int32_t Items_Items_Range = 22;
  static constexpr std::int32_t Items_Items_Interval = 23;
  static constexpr std::int32_t Items_Items_TargetNum = 24;
  static constexpr std::int32_t Items_Items_AdditionalSpec = 25;
  static constexpr std::int32_t Items_Items_P1 = 26;
  static constexpr std::int32_t Items_Items_P2 = 27;

  // The league layout has eight columns, 0..7, and shares only the position of LeagueLv with the
  // league reward group.
  static constexpr std::int32_t League_League_LeagueLv = 0;
  static constexpr std::int32_t League_League_Name = 1;
  static constexpr std::int32_t League_League_Icon = 2;
  static constexpr std::int32_t League_League_LeagueScore = 3;
  static constexpr std::int32_t League_League_MaxSweetsPerDay = 4;
  static constexpr std::int32_t League_League_Frame = 5;
  static constexpr std::int32_t League_League_ResetScore = 6;
  static constexpr std::int32_t League_League_SeasonRewardGem = 7;

  // Five columns, read from a file of their own, "tLeagueReward". The score is column 2 here,
  // while LeagueScore is column 3 in the league group.
  static constexpr std::int32_t League_LeagueReward_LeagueLv = 0;
  static constexpr std::int32_t League_LeagueReward_Rank = 1;
  static constexpr std::int32_t League_LeagueReward_Score = 2;
  static constexpr std::int32_t League_LeagueReward_Sweets = 3;
  static constexpr std::int32_t League_LeagueReward_PlayerExp = 4;

  // Four columns, named by the list for "tAvatar".
  static constexpr std::int32_t Avatar_Avatar_AvatarIdx = 0;
  static constexpr std::int32_t Avatar_Avatar_Name = 1;
  static constexpr std::int32_t Avatar_Avatar_Icon = 2;
  static constexpr std::int32_t Avatar_Avatar_RewardType = 3;

  // The positions equal those of the avatar group, but the constants are separate, so either
  // layout can change alone. ColumnNames has no branch for frames.
  static constexpr std::int32_t Avatar_AvatarFrame_AvatarFrameIdx = 0;
  static constexpr std::int32_t Avatar_AvatarFrame_Name = 1;
  static constexpr std::int32_t Avatar_AvatarFrame_Icon = 2;
  static constexpr std::int32_t Avatar_AvatarFrame_RewardType = 3;

  // Column 0 is No and Id comes second, unlike the unit and item groups, where Id is 0. Code that
  // takes the first column as the id would read No here.
  static constexpr std::int32_t Payment_Payment_No = 0;
  static constexpr std::int32_t Payment_Payment_Id = 1;
  static constexpr std::int32_t Payment_Payment_Name = 2;
  static constexpr std::int32_t Payment_Payment_Gem = 3;
  static constexpr std::int32_t Payment_Payment_FirstPurchase = 4;
  static constexpr std::int32_t Payment_Payment_Bonus = 5;
  static constexpr std::int32_t Payment_Payment_Hot = 6;
  static constexpr std::int32_t Payment_Payment_Price = 7;

  // The column names of a table file ("tUnit"), or nullptr for a file without a column list.
  static const std::vector<std::string_view>* ColumnNames(std::string_view fileName);
  // The name of one column, or "" when unknown.
  static std::string ColumnName(std::string_view fileName, int column);
};
