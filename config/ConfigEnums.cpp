// Names of the skill ids, for log lines and tools.
#include "config/ConfigEnums.h"

// Maps skill ids to fixed texts for logs and tools. SkillIdName matches the id against one case
// per named skill and returns a string literal, which the caller must not free and may keep for as
// long as the program runs. An id without a case gives null, so direct callers have to check
// before printing. SkillIdText builds on it and replaces the null with the id's number, so it
// returns readable text for either kind of id.
const char* SkillIdName(eSkillId id) {
  // There is no default label, so compilers that check switches over enums can warn when a new
  // skill id lacks a case. Adding a default would silence that.
  switch (id) {
    // None has a name like the others, so a null result means an id without a case and not the
    // absence of a skill.
    case eSkillId::None: return "None";
    case eSkillId::BladeFury: return "BladeFury";
    case eSkillId::PlasmaField: return "PlasmaField";
    case eSkillId::WildAxes: return "WildAxes";
    case eSkillId::Ravage: return "Ravage";
    case eSkillId::Doom: return "Doom";
    case eSkillId::MoonGlaive: return "MoonGlaive";
    case eSkillId::StaticStorm: return "StaticStorm";
    case eSkillId::GhostShip: return "GhostShip";
    case eSkillId::RequiemOfSouls: return "RequiemOfSouls";
    case eSkillId::PlagueWard: return "PlagueWard";
    case eSkillId::WalrusPunch: return "WalrusPunch";
    case eSkillId::Toss: return "Toss";
    case eSkillId::Bloodlust: return "Bloodlust";
    case eSkillId::IllusoryOrb: return "IllusoryOrb";
    case eSkillId::ChainFrost: return "ChainFrost";
    case eSkillId::Fervor: return "Fervor";
    case eSkillId::WaveForm: return "WaveForm";
    case eSkillId::BurrowStrike: return "BurrowStrike";
    case eSkillId::Assassinate: return "Assassinate";
    case eSkillId::Hex: return "Hex";
    case eSkillId::BerserkersCall: return "BerserkersCall";
    case eSkillId::ManaBreak: return "ManaBreak";
    case eSkillId::ShurikenToss: return "ShurikenToss";
    case eSkillId::ChaosBolt: return "ChaosBolt";
    case eSkillId::ArcaneAura: return "ArcaneAura";
    case eSkillId::RemoteMines: return "RemoteMines";
    case eSkillId::StoneGaze: return "StoneGaze";
    case eSkillId::Marksmanship: return "Marksmanship";
    case eSkillId::ScreamOfPain: return "ScreamOfPain";
    case eSkillId::CorrosiveHaze: return "CorrosiveHaze";
    case eSkillId::CallDown: return "CallDown";
    case eSkillId::LagunaBlade: return "LagunaBlade";
    case eSkillId::ViperStrike: return "ViperStrike";
    case eSkillId::HeatSeekingMissile: return "HeatSeekingMissile";
    case eSkillId::PowerShot: return "PowerShot";
    case eSkillId::Illuminate: return "Illuminate";
    case eSkillId::WhirlingDeath: return "WhirlingDeath";
    case eSkillId::MidnightPulse: return "MidnightPulse";
    case eSkillId::ChemicalRage: return "ChemicalRage";
    case eSkillId::Refraction: return "Refraction";
    case eSkillId::SmokeScreen: return "SmokeScreen";
    // Debuffs have ids of their own, apart from the skill they share a name with, so a log line
    // tells PlasmaField from PlasmaFieldDebuff.
    case eSkillId::PlasmaFieldDebuff: return "PlasmaFieldDebuff";
    case eSkillId::WildAxesDebuff: return "WildAxesDebuff";
    case eSkillId::RavageDebuff: return "RavageDebuff";
    case eSkillId::GhostShipDebuff: return "GhostShipDebuff";
    case eSkillId::RequiemOfSoulsDebuff: return "RequiemOfSoulsDebuff";
    case eSkillId::WalrusPunchDebuff: return "WalrusPunchDebuff";
    case eSkillId::ChainFrostDebuff: return "ChainFrostDebuff";
    case eSkillId::BurrowStrikeDebuff: return "BurrowStrikeDebuff";
    case eSkillId::AssassinateDebuff: return "AssassinateDebuff";
    case eSkillId::ShurikenTossDebuff: return "ShurikenTossDebuff";
    case eSkillId::ChaosBoltDebuff: return "ChaosBoltDebuff";
    case eSkillId::StoneGazeDebuff: return "StoneGazeDebuff";
    // This skill has two debuff ids, and the digit keeps them apart in the output.
    case eSkillId::CallDownDebuff1: return "CallDownDebuff1";
    case eSkillId::CallDownDebuff2: return "CallDownDebuff2";
    case eSkillId::HeatSeekingMissileBullet: return "HeatSeekingMissileBullet";
    case eSkillId::TemplarHolyProtect: return "TemplarHolyProtect";
    case eSkillId::ShamanHex: return "ShamanHex";
    case eSkillId::VoodooDisarm: return "VoodooDisarm";
    case eSkillId::ElfEvasion: return "ElfEvasion";
    case eSkillId::HumanLivingArmor: return "HumanLivingArmor";
    case eSkillId::FelineScaleArmor: return "FelineScaleArmor";
    case eSkillId::BerserkerFrenzy: return "BerserkerFrenzy";
    case eSkillId::UndeadHorror: return "UndeadHorror";
    case eSkillId::RangerTalent: return "RangerTalent";
    case eSkillId::MageMagicVulnerable: return "MageMagicVulnerable";
    case eSkillId::AngelSelfHeal: return "AngelSelfHeal";
    case eSkillId::GuardianFortifiedArmor: return "GuardianFortifiedArmor";
    case eSkillId::BeastWildPower: return "BeastWildPower";
    case eSkillId::FacelessNaturalResist: return "FacelessNaturalResist";
    case eSkillId::HomunculiSpellShield: return "HomunculiSpellShield";
    case eSkillId::ItemMute: return "ItemMute";
    case eSkillId::ItemDaggerJump: return "ItemDaggerJump";
    case eSkillId::ItemCleave: return "ItemCleave";
    case eSkillId::ItemRefresh: return "ItemRefresh";
    case eSkillId::ItemElectricityBolt: return "ItemElectricityBolt";
    case eSkillId::ItemOrbAura: return "ItemOrbAura";
    case eSkillId::GachaWinner: return "GachaWinner";
  }
  // Reached when the value matches no case, for instance a number cast to the enum from outside
  // data.
  return nullptr;
}

std::string SkillIdText(eSkillId id) {
  // The name is tested before it becomes a std::string, because building one from a null pointer
  // is undefined behaviour.
  if (const char* name = SkillIdName(id)) return name;
  // The cast makes the id a plain signed 32-bit number for std::to_string. If no case had the
  // value 9999, the text would be "9999"; a negative id keeps its minus sign.
  return std::to_string(static_cast<std::int32_t>(id));
}
