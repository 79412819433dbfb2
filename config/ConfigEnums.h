// Enumerations of the configuration tables that the simulation and the client share:
// unit kinds and synergies, skill ids, damage elements, stun kinds and item stat kinds.
#pragma once
#include <cstdint>
#include <string>

enum class eUnitType : std::uint8_t { Warrior = 0, Hunter = 1, Rogue = 2 };

// Classes 0..9, races 100..112. Stored in one byte.
enum class eUnitSpec : std::uint8_t {
  DemonHunter = 0, Rogue = 1, Assassin = 2, Templar = 3, Ranger = 4, Mage = 5, Berserker = 6,
  Shaman = 7, Warlock = 8, Guardian = 9,
  Demon = 100, Voodoo = 101, Beast = 102, Troll = 103, Feline = 104, Angel = 105, Dragon = 106,
  Dwarf = 107, Faceless = 108, Elf = 109, Human = 110, Homunculi = 111, Undead = 112,
};

// The kind of a synergy, given by its synergy row.
enum class eUnitSpecType : std::uint8_t { Spec = 1, Class = 2 };

enum class eQelDamageElementType : std::int32_t { None = 0, Physical = 1, Magical = 2, True = 3 };

enum class eStunType : std::uint8_t { None = 0, StunWithEffect = 1, StunWithoutEffect = 2 };

// Item stat kinds: the item table's column number minus 7.
enum class eItemEffect : std::int32_t {
  AtkPhyPower = 0, AtkSpeed = 1, ReduceAtkSpeed = 2, PhysicResist = 3, MagicResist = 4,
  ReducePhyResist = 5, ReduceMagResist = 6, MaxHp = 7, HpRec = 8, MpSpdAtk = 9, MpSpdDmg = 10,
  LifeSteal = 11, BlockDmg = 12, ReturnDmg = 13,
};

enum class eSkillId : std::int32_t {
  None = 0,
  // Unit skills.
  BladeFury = 1001, PlasmaField = 1002, WildAxes = 1003, Ravage = 1004, Doom = 1005,
  MoonGlaive = 1006, StaticStorm = 1007, GhostShip = 1008, RequiemOfSouls = 1009,
  PlagueWard = 1010, WalrusPunch = 1011, Toss = 1012, Bloodlust = 1013, IllusoryOrb = 1014,
  ChainFrost = 1015, Fervor = 1016, WaveForm = 1017, BurrowStrike = 1018, Assassinate = 1019,
  Hex = 1020, BerserkersCall = 1021, ManaBreak = 1022, ShurikenToss = 1023, ChaosBolt = 1024,
  ArcaneAura = 1025, RemoteMines = 1026, StoneGaze = 1027, Marksmanship = 1028,
  ScreamOfPain = 1029, CorrosiveHaze = 1030, CallDown = 1031, LagunaBlade = 1032,
  ViperStrike = 1033, HeatSeekingMissile = 1034, PowerShot = 1035, Illuminate = 1036,
  WhirlingDeath = 1037, MidnightPulse = 1038, ChemicalRage = 1039, Refraction = 1040,
  SmokeScreen = 1041,
  // Secondary effects: ten times their skill, plus one for a second effect.
  PlasmaFieldDebuff = 10020, WildAxesDebuff = 10030, RavageDebuff = 10040,
  GhostShipDebuff = 10080, RequiemOfSoulsDebuff = 10090, WalrusPunchDebuff = 10110,
  ChainFrostDebuff = 10150, BurrowStrikeDebuff = 10180, AssassinateDebuff = 10190,
  ShurikenTossDebuff = 10230, ChaosBoltDebuff = 10240, StoneGazeDebuff = 10270,
  CallDownDebuff1 = 10310, CallDownDebuff2 = 10311, HeatSeekingMissileBullet = 10340,
  // Synergy effects.
  TemplarHolyProtect = 2000, ShamanHex = 2001, VoodooDisarm = 2002, ElfEvasion = 2003,
  HumanLivingArmor = 2004, FelineScaleArmor = 2005, BerserkerFrenzy = 2006, UndeadHorror = 2007,
  RangerTalent = 2008, MageMagicVulnerable = 2009, AngelSelfHeal = 2010,
  GuardianFortifiedArmor = 2011, BeastWildPower = 2012, FacelessNaturalResist = 2013,
  HomunculiSpellShield = 2014,
  // Item effects.
  ItemMute = 3001, ItemDaggerJump = 3002, ItemCleave = 3003, ItemRefresh = 3004,
  ItemElectricityBolt = 3005, ItemOrbAura = 3006,
  // The gauntlet winner's effect.
  GachaWinner = 4001,
};

// The member name of a skill id ("BladeFury"), or nullptr when the value has no member.
const char* SkillIdName(eSkillId id);

// The member name, or the value in decimal when it has no member.
std::string SkillIdText(eSkillId id);
