// The type keys of the logical asset bundles: each constant's text is its own name.
#pragma once
#include <array>
#include <string_view>

// Supplies the keys by which bundle entries are looked up, as constants and as one list for loops.
// The manager compares keys by exact text, so a constant finds an entry only if the table spells
// the type the same way, including case and underscore.
struct QelAssetBundleType {
    static constexpr std::string_view Building = "Building";
    static constexpr std::string_view Unit = "Unit";
    static constexpr std::string_view Ammo = "Ammo";
    static constexpr std::string_view Skill = "Skill";
    static constexpr std::string_view Data = "Data";
    static constexpr std::string_view Level = "Level";
    static constexpr std::string_view Config = "Config";
    static constexpr std::string_view LevelBG = "LevelBG";
    static constexpr std::string_view HeroIcon = "HeroIcon";
    static constexpr std::string_view ItemIcon = "ItemIcon";
    static constexpr std::string_view Skill_Icon = "Skill_Icon";
    static constexpr std::string_view ChestIcon = "ChestIcon";
    static constexpr std::string_view AchievementIcon = "AchievementIcon";
    static constexpr std::string_view LevelIcon = "LevelIcon";
    static constexpr std::string_view Text = "Text";
    static constexpr std::string_view Music = "Music";
    static constexpr std::string_view SFXGacha = "SFXGacha";
    static constexpr std::string_view SFXUnit = "SFXUnit";
    static constexpr std::string_view SFXTower = "SFXTower";
    static constexpr std::string_view SFXSkill = "SFXSkill";
    static constexpr std::string_view SFXUI = "SFXUI";

    // A new key must be added here as well and the 21 raised with it: too many initialisers do not
    // compile, while too few leave empty views at the end.
    static constexpr std::array<std::string_view, 21> All = {
        Building, Unit,      Ammo,      Skill,           Data,      Level, Config, LevelBG, HeroIcon, ItemIcon, Skill_Icon,
        ChestIcon, AchievementIcon, LevelIcon, Text, Music, SFXGacha, SFXUnit, SFXTower, SFXSkill, SFXUI};
};
