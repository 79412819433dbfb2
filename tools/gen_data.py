#!/usr/bin/env python3
"""Generates the game's table sources (data/tables/*.tsv) and state-step scripts (data/steps/*.txt).

Everything here is compact definitions plus the scaling rules that expand them into rows; edit the
numbers below and re-run `python3 tools/gen_data.py` to retune. Python 3 standard library only.
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE_DIR = os.path.join(ROOT, "data", "tables")
STEP_DIR = os.path.join(ROOT, "data", "steps")

# ---------------------------------------------------------------------------------------------
# Vocabularies
# ---------------------------------------------------------------------------------------------

CLASSES = {"DemonHunter": 0, "Rogue": 1, "Assassin": 2, "Templar": 3, "Ranger": 4, "Mage": 5,
           "Berserker": 6, "Shaman": 7, "Warlock": 8, "Guardian": 9}
RACES = {"Demon": 100, "Voodoo": 101, "Beast": 102, "Troll": 103, "Feline": 104, "Angel": 105,
         "Dragon": 106, "Dwarf": 107, "Faceless": 108, "Elf": 109, "Human": 110, "Homunculi": 111,
         "Undead": 112}
SPEC = dict(CLASSES)
SPEC.update(RACES)

WARRIOR, HUNTER, ROGUE = 0, 1, 2

UNIT_SKILLS = ["BladeFury", "PlasmaField", "WildAxes", "Ravage", "Doom", "MoonGlaive", "StaticStorm",
               "GhostShip", "RequiemOfSouls", "PlagueWard", "WalrusPunch", "Toss", "Bloodlust",
               "IllusoryOrb", "ChainFrost", "Fervor", "WaveForm", "BurrowStrike", "Assassinate", "Hex",
               "BerserkersCall", "ManaBreak", "ShurikenToss", "ChaosBolt", "ArcaneAura", "RemoteMines",
               "StoneGaze", "Marksmanship", "ScreamOfPain", "CorrosiveHaze", "CallDown", "LagunaBlade",
               "ViperStrike", "HeatSeekingMissile", "PowerShot", "Illuminate", "WhirlingDeath",
               "MidnightPulse", "ChemicalRage", "Refraction", "SmokeScreen"]
SKILL_ID = {name: 1001 + i for i, name in enumerate(UNIT_SKILLS)}
SECONDARY = {"PlasmaFieldDebuff": 10020, "WildAxesDebuff": 10030, "RavageDebuff": 10040,
             "GhostShipDebuff": 10080, "RequiemOfSoulsDebuff": 10090, "WalrusPunchDebuff": 10110,
             "ChainFrostDebuff": 10150, "BurrowStrikeDebuff": 10180, "AssassinateDebuff": 10190,
             "ShurikenTossDebuff": 10230, "ChaosBoltDebuff": 10240, "StoneGazeDebuff": 10270,
             "CallDownDebuff1": 10310, "CallDownDebuff2": 10311, "HeatSeekingMissileBullet": 10340}
SYNERGY_SKILLS = {"TemplarHolyProtect": 2000, "ShamanHex": 2001, "VoodooDisarm": 2002,
                  "ElfEvasion": 2003, "HumanLivingArmor": 2004, "FelineScaleArmor": 2005,
                  "BerserkerFrenzy": 2006, "UndeadHorror": 2007, "RangerTalent": 2008,
                  "MageMagicVulnerable": 2009, "AngelSelfHeal": 2010, "GuardianFortifiedArmor": 2011,
                  "BeastWildPower": 2012, "FacelessNaturalResist": 2013, "HomunculiSpellShield": 2014}
ITEM_SKILLS = {"ItemMute": 3001, "ItemDaggerJump": 3002, "ItemCleave": 3003, "ItemRefresh": 3004,
               "ItemElectricityBolt": 3005, "ItemOrbAura": 3006}

# ---------------------------------------------------------------------------------------------
# Unit cards: id, quality (= cost), race, class, skill (None for a card without skill), overrides
# The fighting type follows the class unless overridden: Berserker, Guardian, Templar and
# DemonHunter are melee warriors; Ranger, Mage, Shaman and Warlock are hunters; Assassins are melee
# rogues (range 0) and Rogues are ranged rogues.
# ---------------------------------------------------------------------------------------------

CARDS = [
    # quality 1
    (1001, 1, "Troll", "Berserker", "Fervor", {}),
    (1002, 1, "Human", "Guardian", None, {}),
    (1003, 1, "Elf", "Ranger", "MoonGlaive", {}),
    (1004, 1, "Beast", "Berserker", "WalrusPunch", {}),
    (1005, 1, "Undead", "Assassin", "ScreamOfPain", {}),
    (1006, 1, "Voodoo", "Shaman", "Hex", {}),
    (1007, 1, "Feline", "Warlock", "ChemicalRage", {}),
    (1008, 1, "Faceless", "DemonHunter", "ManaBreak", {}),
    (1009, 1, "Human", "Rogue", "ShurikenToss", {}),
    (1010, 1, "Troll", "Shaman", "Bloodlust", {}),
    (1011, 1, "Dwarf", "Ranger", None, {}),
    (1012, 1, "Homunculi", "Templar", None, {}),
    (1013, 1, "Angel", "Mage", None, {}),
    (1014, 1, "Feline", "Guardian", None, {}),
    (1015, 1, "Undead", "Warlock", None, {}),
    (1016, 1, "Elf", "Assassin", None, {}),
    # quality 2
    (1017, 2, "Human", "Berserker", "BladeFury", {}),
    (1018, 2, "Homunculi", "Templar", "PlasmaField", {}),
    (1019, 2, "Angel", "Mage", "ArcaneAura", {}),
    (1020, 2, "Elf", "Mage", "IllusoryOrb", {}),
    (1021, 2, "Dragon", "Ranger", "ViperStrike", {}),
    (1022, 2, "Troll", "Guardian", "BerserkersCall", {}),
    (1023, 2, "Angel", "Assassin", "Refraction", {}),
    (1024, 2, "Beast", "Rogue", "WildAxes", {}),
    (1025, 2, "Dwarf", "Ranger", "CorrosiveHaze", {}),
    (1026, 2, "Feline", "Guardian", "Toss", {}),
    (1027, 2, "Voodoo", "Warlock", "PlagueWard", {}),
    (1028, 2, "Undead", "Shaman", "ChainFrost", {}),
    (1029, 2, "Faceless", "Assassin", "WaveForm", {}),
    (1030, 2, "Troll", "Rogue", "ShurikenToss", {}),
    (1031, 2, "Human", "Mage", "Hex", {}),
    (1032, 2, "Elf", "Berserker", "ChemicalRage", {}),
    # quality 3
    (1033, 3, "Demon", "Warlock", "ChaosBolt", {}),
    (1034, 3, "Demon", "Berserker", "Doom", {}),
    (1035, 3, "Faceless", "Templar", "BurrowStrike", {}),
    (1036, 3, "Dwarf", "DemonHunter", "Assassinate", {"type": HUNTER, "range": 5.0}),
    (1037, 3, "Homunculi", "Mage", "LagunaBlade", {}),
    (2001, 3, "Undead", "Shaman", "StaticStorm", {}),
    (2002, 3, "Beast", "Ranger", "Marksmanship", {}),
    (2003, 3, "Feline", "Rogue", "RemoteMines", {}),
    (2004, 3, "Troll", "Berserker", "WhirlingDeath", {}),
    (2005, 3, "Elf", "Rogue", "SmokeScreen", {}),
    (2006, 3, "Human", "Assassin", "Refraction", {}),
    (2007, 3, "Angel", "Guardian", "GhostShip", {}),
    (2008, 3, "Undead", "Warlock", "CorrosiveHaze", {}),
    (2009, 3, "Dragon", "Mage", "IllusoryOrb", {}),
    (2010, 3, "Voodoo", "Shaman", "Bloodlust", {}),
    # quality 4
    (2011, 4, "Beast", "Templar", "Ravage", {}),
    (2012, 4, "Undead", "Templar", "RequiemOfSouls", {}),
    (2013, 4, "Dwarf", "Warlock", "HeatSeekingMissile", {}),
    (2014, 4, "Dragon", "Mage", "StoneGaze", {}),
    (2015, 4, "Troll", "Warlock", "PlagueWard", {}),
    (2016, 4, "Homunculi", "Rogue", "WildAxes", {}),
    (2017, 4, "Feline", "Assassin", "SmokeScreen", {}),
    (2018, 4, "Human", "Ranger", "MoonGlaive", {}),
    (2019, 4, "Voodoo", "Mage", "ChaosBolt", {}),
    (2020, 4, "Faceless", "Berserker", "Doom", {}),
    (2021, 4, "Angel", "Shaman", "ChainFrost", {}),
    (2022, 4, "Undead", "Guardian", "WalrusPunch", {}),
    (2023, 4, "Beast", "Assassin", "WaveForm", {}),
    # quality 5
    (2024, 5, "Angel", "Ranger", "PowerShot", {}),
    (2025, 5, "Elf", "Mage", "Illuminate", {}),
    (2026, 5, "Dragon", "Templar", "CallDown", {"type": HUNTER, "range": 4.0}),
    (2027, 5, "Voodoo", "Warlock", "MidnightPulse", {}),
    (2028, 5, "Demon", "DemonHunter", "BladeFury", {}),
    (2029, 5, "Troll", "Mage", "LagunaBlade", {}),
    (2030, 5, "Homunculi", "Guardian", "Toss", {}),
    (2031, 5, "Faceless", "Rogue", "RemoteMines", {}),
    (2032, 5, "Dwarf", "Assassin", "ScreamOfPain", {}),
    (2033, 5, "Human", "Shaman", "StaticStorm", {}),
]

CLASS_TYPE = {"Berserker": (WARRIOR, 1.0), "Guardian": (WARRIOR, 1.0), "Templar": (WARRIOR, 1.0),
              "DemonHunter": (WARRIOR, 1.0), "Ranger": (HUNTER, 4.0), "Mage": (HUNTER, 3.0),
              "Shaman": (HUNTER, 3.0), "Warlock": (HUNTER, 3.0), "Assassin": (ROGUE, 0.0),
              "Rogue": (ROGUE, 3.0)}
CLASS_BULLET = {"Ranger": "ammo_arrow", "Mage": "ammo_magic", "Shaman": "ammo_shaman",
                "Warlock": "ammo_warlock", "Rogue": "ammo_dagger"}

# Neutral monsters: id, race/class specs, type, range, HP, mean attack, interval, skill, hp damage
MONSTERS = [
    (10001, ["Beast"], WARRIOR, 1.0, 160, 12, 1.2, None, 1),
    (10011, ["Beast"], WARRIOR, 1.0, 300, 24, 1.1, None, 1),
    (10012, ["Undead"], HUNTER, 3.0, 240, 22, 1.3, None, 1),
    (10021, ["Beast"], WARRIOR, 1.0, 480, 34, 1.1, None, 1),
    (10022, ["Undead"], HUNTER, 3.0, 380, 32, 1.3, None, 1),
    (10031, ["Troll"], WARRIOR, 1.0, 900, 60, 1.1, None, 2),
    (10032, ["Troll"], HUNTER, 3.0, 700, 55, 1.3, None, 2),
    (10041, ["Beast"], WARRIOR, 1.0, 1300, 80, 1.0, None, 2),
    (10042, ["Beast"], WARRIOR, 1.0, 2200, 110, 1.2, "WalrusPunch", 3),
    (10051, ["Undead"], WARRIOR, 1.0, 1700, 100, 1.0, None, 2),
    (10052, ["Undead"], HUNTER, 3.0, 1300, 95, 1.2, None, 2),
    (10061, ["Faceless"], WARRIOR, 1.0, 2200, 125, 1.0, None, 2),
    (10062, ["Faceless"], HUNTER, 3.0, 1700, 115, 1.2, None, 2),
    (10071, ["Dragon"], WARRIOR, 1.0, 5000, 190, 1.2, "Ravage", 4),
    (10081, ["Demon"], WARRIOR, 1.0, 3000, 160, 1.0, None, 3),
    (10082, ["Demon"], HUNTER, 3.0, 2400, 150, 1.2, "ChaosBolt", 3),
    (10091, ["Dragon"], HUNTER, 3.0, 3600, 185, 1.2, None, 3),
    (10101, ["Dragon"], WARRIOR, 1.0, 9000, 260, 1.2, "GhostShip", 6),
]

# ---------------------------------------------------------------------------------------------
# Scaling rules of unit cards
# ---------------------------------------------------------------------------------------------

STAR_SCALE = (1.0, 1.8, 3.4)          # HP and attack power by star level 1, 2, 3
HP_BY_QUALITY = {1: 520, 2: 620, 3: 720, 4: 820, 5: 960}
ATK_BY_QUALITY = {1: 44, 2: 53, 3: 62, 4: 72, 5: 86}
POOL_WEIGHT = {1: 30, 2: 25, 3: 18, 4: 12, 5: 8}
HP_DAMAGE_BASE = {1: 2, 2: 2, 3: 3, 4: 3, 5: 4}
HP_DAMAGE_STAR = (1, 2, 4)


def type_profile(unit_type, rng):
    """(hp factor, attack factor, interval, physical resist, ballistic height) of a fighting type."""
    if unit_type == WARRIOR:
        return 1.25, 1.0, 1.0, 0.25, 0.0
    if unit_type == HUNTER:
        return 0.85, 0.92, 1.2, 0.10, 1.0
    if rng <= 0:
        return 1.0, 1.15, 0.85, 0.15, 0.0
    return 0.9, 0.95, 1.0, 0.15, 0.5


def sold_price(cost, star):
    return cost * (1, 3, 9)[star - 1] - (0, 1, 2)[star - 1]


# ---------------------------------------------------------------------------------------------
# Number and row formatting
# ---------------------------------------------------------------------------------------------

def num(v):
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        r = round(v, 4)
        if r == int(r):
            return str(int(r))
        return ("%.4f" % r).rstrip("0").rstrip(".")
    return str(v)


def cell(v):
    if v is None:
        return ""
    s = num(v)
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def write_table(name, columns, rows):
    path = os.path.join(TABLE_DIR, name + ".tsv")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\t".join(columns) + "\n")
        for row in rows:
            if len(row) != len(columns):
                sys.exit("%s: row %r has %d cells, expected %d" % (name, row[:2], len(row), len(columns)))
            f.write("\t".join(cell(c) for c in row) + "\n")


def pair(lo, hi):
    return "%s#%s" % (num(lo), num(hi))


# ---------------------------------------------------------------------------------------------
# tUnit
# ---------------------------------------------------------------------------------------------

UNIT_COLUMNS = ["Id", "Icon", "Spec", "UnitType", "Name", "Card", "Config", "Level", "HP", "SkillId",
                "MPSpdAtk", "MPAtkMax", "MPSpdDmg", "MPDmgMax", "PhysicResist", "MagicResist",
                "AfterRun", "AtkInterval", "AtkPhysicPower", "AtkRange", "RangeBone", "BulletConfig",
                "BulletCollideFx", "BulletSpeed", "BallisticHeight", "Quality", "Cost", "SoldPrice",
                "Weight", "Height", "SpawnSfx", "PlayerHpDamage"]

CHANNEL_SKILLS = ("PowerShot", "Illuminate")


def unit_config_kind(unit_type, rng, skill):
    if skill in CHANNEL_SKILLS:
        return "channel"
    if unit_type == WARRIOR or (unit_type == ROGUE and rng <= 0):
        return "melee"
    return "ranged"


UNIT_CONFIGS = {}   # config name -> (kind, model key, impact effect)


def unit_rows():
    rows = []
    for uid, q, race, cls, skill, over in CARDS:
        utype, rng = CLASS_TYPE[cls]
        utype = over.get("type", utype)
        rng = over.get("range", rng)
        hpf, atkf, interval, phys, ballistic = type_profile(utype, rng)
        bullet = CLASS_BULLET.get(cls, "ammo_bolt") if (utype != WARRIOR and rng > 0) else "ammo_bolt"
        card = "Card_%d" % uid
        config = "unit_%d" % uid
        UNIT_CONFIGS[config] = (unit_config_kind(utype, rng, skill), card, "fx_hit_" + bullet[5:])
        spec = "%d,%d" % (SPEC[race], SPEC[cls])
        for star in (1, 2, 3):
            s = STAR_SCALE[star - 1]
            hp = round(HP_BY_QUALITY[q] * hpf * s)
            atk = ATK_BY_QUALITY[q] * atkf * s
            rows.append([uid, "Icon_Unit_%d" % uid, spec, utype, "Unit_Name_%d" % uid, card, config, star,
                         hp, SKILL_ID[skill] if skill else 0,
                         0.25, 12, 0.06, 6, round(phys + 0.02 * (q - 1), 2), 0.15,
                         0.15, interval, pair(round(atk * 0.85), round(atk * 1.15)), rng,
                         "Bip001/Weapon", bullet, "fx_hit_" + bullet[5:], 10, ballistic,
                         q, q, sold_price(q, star), POOL_WEIGHT[q],
                         {WARRIOR: 2.2, HUNTER: 1.9, ROGUE: 1.8}[utype], "sfx_spawn",
                         HP_DAMAGE_BASE[q] * HP_DAMAGE_STAR[star - 1]])
    for uid, specs, utype, rng, hp, atk, interval, skill, hpdmg in MONSTERS:
        _, _, _, phys, ballistic = type_profile(utype, rng)
        bullet = "ammo_monster" if utype != WARRIOR else "ammo_bolt"
        card = "Card_%d" % uid
        config = "unit_%d" % uid
        UNIT_CONFIGS[config] = (unit_config_kind(utype, rng, skill), card, "fx_hit_monster")
        rows.append([uid, "Icon_Unit_%d" % uid, ",".join(str(SPEC[s]) for s in specs), utype,
                     "Unit_Name_%d" % uid, card, config, 1, hp, SKILL_ID[skill] if skill else 0,
                     0.25, 12, 0.06, 6, phys, 0.1, 0.2, interval, pair(round(atk * 0.85), round(atk * 1.15)),
                     rng, "Bip001/Weapon", bullet, "fx_hit_monster", 10, ballistic,
                     1, 0, 0, 0, 2.4 if hp >= 5000 else 2.0, "sfx_spawn_monster", hpdmg])
    return rows


# ---------------------------------------------------------------------------------------------
# tSkill
# ---------------------------------------------------------------------------------------------

SKILL_COLUMNS = ["SkillId", "Icon", "Name", "Describe", "TipsName", "TipsDesc", "Lv", "CD", "Damage",
                 "DamageType", "Duration", "Radius", "BulletConfig", "BuffDamage", "BuffSpeed",
                 "BuffDamageTaken", "BuffStun", "BuffDisarm", "BuffMute", "BuffCleave",
                 "BuffStaticPosition", "BuffMagicResist", "BuffPhysicResist", "BuffEvasion", "BuffHpRec",
                 "BuffMiss", "Param1", "Param2", "Param3", "EffectPrefab", "SpawnSfx"]
BUFF_FIELDS = ["BuffDamage", "BuffSpeed", "BuffDamageTaken", "BuffStun", "BuffDisarm", "BuffMute",
               "BuffCleave", "BuffStaticPosition", "BuffMagicResist", "BuffPhysicResist", "BuffEvasion",
               "BuffHpRec", "BuffMiss"]
PHYS, MAG, TRUE_DMG = 1, 2, 3


class L(tuple):
    """A value that differs by skill level: L(a, b, c) gives a at level 1, b at 2, c at 3."""

    def __new__(cls, *vals):
        return tuple.__new__(cls, vals)


def at(v, lv):
    if isinstance(v, L):
        return v[min(lv, len(v)) - 1]
    return v


# Unit skills and their secondary effects, at levels 1-3. Keys: CD, Damage (low, high), DamageType,
# Duration, Radius, BulletConfig, Buff* columns, P (named parameters, in order).
UNIT_SKILL_DEFS = {
    "BladeFury": dict(CD=2, Damage=L((60, 80), (105, 135), (170, 210)), DamageType=PHYS, Duration=L(3, 3.5, 4),
                      Radius=1.5),
    "PlasmaField": dict(CD=2, Damage=L((40, 120), (70, 200), (110, 300)), DamageType=MAG, Duration=2.4, Radius=3),
    "PlasmaFieldDebuff": dict(Duration=2, BuffSpeed=L(0.2, 0.3, 0.4)),
    "WildAxes": dict(CD=2, Damage=L((70, 90), (120, 150), (180, 230)), DamageType=PHYS, Duration=2, Radius=4,
                     P=[("LateralOffset", 1.5)]),
    "WildAxesDebuff": dict(Duration=4, BuffDamageTaken=L(0.1, 0.15, 0.2)),
    "Ravage": dict(CD=3, Damage=L((80, 110), (140, 180), (220, 280)), DamageType=MAG, Duration=1, Radius=3),
    "RavageDebuff": dict(Duration=L(1.5, 2, 2.5), BuffStun=1),
    "Doom": dict(CD=2, Damage=L((30, 40), (55, 70), (90, 110)), DamageType=MAG, Duration=L(4, 5, 6), Radius=5,
                 BuffMute=1),
    "MoonGlaive": dict(Damage=(0, 0), DamageType=PHYS, BulletConfig="ammo_glaive",
                       P=[("BounceCount", L(3, 4, 5)), ("DmgReduce", L(0.35, 0.3, 0.25)), ("BounceRadius", 3)]),
    "StaticStorm": dict(CD=2, Damage=L((20, 50), (35, 85), (55, 130)), DamageType=MAG, Duration=L(3, 3.5, 4),
                        Radius=2.5, BuffMute=1),
    "GhostShip": dict(CD=2, Damage=L((100, 140), (180, 240), (280, 360)), DamageType=MAG, Duration=1, Radius=2.5),
    "GhostShipDebuff": dict(Duration=L(1, 1.25, 1.5), BuffStun=1),
    "RequiemOfSouls": dict(CD=2, Damage=L((60, 80), (100, 130), (150, 190)), DamageType=MAG, Duration=1.2,
                           Radius=4, P=[("Line", L(6, 8, 10)), ("LineRadius", 0.6)]),
    "RequiemOfSoulsDebuff": dict(Duration=2, BuffDamage=L(-0.2, -0.3, -0.4)),
    "PlagueWard": dict(CD=2, Radius=5, P=[("HP", L(300, 500, 800)), ("AtkPhysicPower", L(30, 50, 80)),
                                          ("AtkInterval", 1.0)]),
    "WalrusPunch": dict(CD=2, Damage=L((150, 200), (270, 340), (430, 530)), DamageType=PHYS, Duration=1.5,
                        Radius=2),
    "WalrusPunchDebuff": dict(Duration=L(1, 1.5, 2), BuffStun=1),
    "Toss": dict(CD=2, Damage=L((100, 130), (180, 230), (280, 350)), DamageType=MAG, Duration=1.5, Radius=4,
                 BuffStun=1, P=[("FlyDuration", 1.0)]),
    "Bloodlust": dict(CD=2, Duration=L(6, 7, 8), Radius=4, BuffSpeed=L(-0.3, -0.4, -0.5),
                      BuffDamage=L(0.1, 0.2, 0.3)),
    "IllusoryOrb": dict(CD=2, Damage=L((90, 120), (160, 210), (250, 320)), DamageType=MAG, Duration=1.5, Radius=5,
                        P=[("OrbRadius", 0.7)]),
    "ChainFrost": dict(CD=2, Damage=L((80, 100), (140, 170), (220, 260)), DamageType=MAG, Radius=5,
                       BulletConfig="ammo_frost", P=[("BounceCount", L(4, 6, 8)), ("BounceRadius", 3),
                                                     ("BulletSpeed", 6)]),
    "ChainFrostDebuff": dict(Duration=1.5, BuffSpeed=0.4),
    "Fervor": dict(Duration=999, BuffSpeed=L(-0.05, -0.07, -0.09), P=[("StackMax", 6)]),
    "WaveForm": dict(CD=2, Damage=L((80, 110), (150, 190), (230, 290)), DamageType=MAG, Radius=4,
                     P=[("DashSpeed", 8)]),
    "BurrowStrike": dict(CD=2, Damage=L((90, 120), (160, 200), (250, 310)), DamageType=MAG, Radius=4,
                         P=[("DashSpeed", 7)]),
    "BurrowStrikeDebuff": dict(Duration=L(1.2, 1.6, 2), BuffStun=1),
    "Assassinate": dict(CD=2, Damage=L((250, 300), (450, 550), (700, 850)), DamageType=PHYS, Duration=1.2,
                        Radius=8, BulletConfig="ammo_sniper"),
    "AssassinateDebuff": dict(Duration=L(1, 1.25, 1.5), BuffStun=1),
    "Hex": dict(CD=2, Duration=L(2, 2.5, 3), Radius=5, BuffStun=2, BuffDisarm=1, BuffMute=1),
    "BerserkersCall": dict(CD=3, Duration=L(2, 2.5, 3), Radius=2, BuffPhysicResist=L(0.3, 0.4, 0.5)),
    "ManaBreak": dict(P=[("ManaReduce", L(10, 15, 20)), ("HpReduce", L(1.0, 1.5, 2.0))]),
    "ShurikenToss": dict(CD=2, Damage=L((90, 110), (160, 190), (250, 290)), DamageType=MAG, Radius=5,
                         BulletConfig="ammo_shuriken", P=[("BounceCount", L(3, 4, 5)), ("BounceRadius", 3)]),
    "ShurikenTossDebuff": dict(Duration=0.5, BuffStun=1),
    "ChaosBolt": dict(CD=2, Damage=L((120, 160), (220, 280), (340, 420)), DamageType=MAG, Duration=0.5, Radius=5),
    "ChaosBoltDebuff": dict(Duration=2, BuffStun=1, P=[("DurationMin", L(1, 1.25, 1.5)),
                                                       ("DurationMax", L(2, 2.5, 3))]),
    "ArcaneAura": dict(P=[("ManaPerSecond", L(2, 3, 4))]),
    "RemoteMines": dict(CD=2, Damage=L((150, 190), (260, 320), (400, 480)), DamageType=MAG, Duration=1.5, Radius=2.5),
    "StoneGaze": dict(CD=3, Duration=L(3, 3.5, 4), Radius=4),
    "StoneGazeDebuff": dict(Duration=L(3, 3.5, 4), BuffSpeed=0.5, BuffDamageTaken=L(0.3, 0.4, 0.5),
                            P=[("SlowDuration", 1.5)]),
    "Marksmanship": dict(CD=2, Duration=L(5, 6, 7), BuffDamage=L(0.3, 0.45, 0.6), BuffSpeed=L(-0.1, -0.15, -0.2)),
    "ScreamOfPain": dict(CD=2, Damage=L((80, 100), (140, 170), (210, 250)), DamageType=MAG, Radius=2.5),
    "CorrosiveHaze": dict(CD=2, Duration=L(4, 5, 6), Radius=5, BuffPhysicResist=L(-0.2, -0.3, -0.4)),
    "CallDown": dict(CD=3, Radius=5, P=[("Duration1", 1.0), ("Duration2", 2.0)]),
    "CallDownDebuff1": dict(Damage=L((150, 180), (250, 300), (380, 440)), DamageType=MAG, Duration=2, Radius=2,
                            BuffSpeed=0.3),
    "CallDownDebuff2": dict(Damage=L((150, 180), (250, 300), (380, 440)), DamageType=MAG, Duration=2, Radius=2,
                            BuffSpeed=0.3),
    "LagunaBlade": dict(CD=2, Damage=L((300, 360), (520, 620), (800, 950)), DamageType=MAG, Radius=5),
    "ViperStrike": dict(CD=2, Damage=L((40, 50), (70, 85), (110, 130)), DamageType=MAG, Duration=4, Radius=5,
                        P=[("SlowStart", 0.6), ("SlowEnd", 0.1)]),
    "HeatSeekingMissile": dict(CD=2, Radius=6, P=[("Time1", 0.2), ("Time2", 0.5), ("Time3", 0.8)]),
    "HeatSeekingMissileBullet": dict(Damage=L((80, 100), (140, 170), (210, 250)), DamageType=MAG,
                                     P=[("Speed", 8)]),
    "PowerShot": dict(CD=2, Damage=L((200, 250), (350, 420), (540, 640)), DamageType=PHYS, Duration=0.8, Radius=7,
                      P=[("ChannelDuration", 1.0), ("BulletRadius", 0.6), ("DamageReduce", 0.15)]),
    "Illuminate": dict(CD=2, Damage=L((180, 220), (310, 380), (480, 580)), DamageType=MAG, Duration=0.8, Radius=7,
                       P=[("ChannelDuration", 1.5), ("BulletRadius", 0.7)]),
    "WhirlingDeath": dict(CD=2, Damage=L((120, 150), (210, 260), (320, 390)), DamageType=PHYS, Radius=2),
    "MidnightPulse": dict(CD=3, Damage=L((0.04, 0.04), (0.06, 0.06), (0.08, 0.08)), DamageType=TRUE_DMG,
                          Duration=L(4, 5, 6), Radius=2.5),
    "ChemicalRage": dict(CD=3, Duration=L(5, 6, 7), BuffSpeed=L(-0.2, -0.3, -0.4), P=[("HpRecover", L(30, 50, 80))]),
    "Refraction": dict(CD=3, Duration=L(6, 7, 8), BuffDamage=L(0.3, 0.45, 0.6), P=[("Count", L(3, 4, 5))]),
    "SmokeScreen": dict(CD=2, Duration=L(3, 3.5, 4), Radius=2.5, BuffMiss=L(0.4, 0.55, 0.7)),
}

# Synergy effects at level = tier (1 .. the synergy's tier count).
SYNERGY_SKILL_DEFS = {
    "TemplarHolyProtect": dict(CD=10, Duration=3, P=[("PhyResist", L(0.3, 0.5)), ("MagResist", L(0.3, 0.5))]),
    "ShamanHex": dict(Duration=L(2, 3), BuffStun=2, BuffDisarm=1, BuffMute=1),
    "VoodooDisarm": dict(Duration=2, BuffDisarm=1),
    "ElfEvasion": dict(Duration=999, BuffEvasion=L(0.25, 0.4)),
    "HumanLivingArmor": dict(Duration=999, BuffPhysicResist=0.35, BuffHpRec=L(8, 12)),
    "FelineScaleArmor": dict(Duration=999, BuffMagicResist=L(0.2, 0.4)),
    "BerserkerFrenzy": dict(Duration=999, BuffDamage=L(0.25, 0.15)),
    "UndeadHorror": dict(Duration=999, BuffPhysicResist=L(-0.1, -0.2)),
    "RangerTalent": dict(Duration=999, BuffSpeed=L(-0.15, -0.3)),
    "MageMagicVulnerable": dict(Duration=999, BuffMagicResist=L(-0.2, -0.4)),
    "AngelSelfHeal": dict(Duration=999, BuffHpRec=L(10, 20)),
    "GuardianFortifiedArmor": dict(Duration=999, BuffPhysicResist=L(0.2, 0.4)),
    "BeastWildPower": dict(Duration=999, BuffDamage=L(0.1, 0.2)),
    "FacelessNaturalResist": dict(Duration=999, BuffMagicResist=L(0.25, 0.45)),
    "HomunculiSpellShield": dict(CD=6, Radius=L(0.5, 0.8)),
}

# The orb aura reads its values from a hidden item row (tier 0, weight 0, never dealt). The speed
# scale multiplies durations, so the allies' haste is a negative AtkSpeed and the opponents' slow a
# negative ReduceAtkSpeed (the aura gives opponents minus that value).
ORB_ITEM_ID = 901
ITEM_SKILL_DEFS = {
    "ItemMute": dict(Duration=999, BuffMagicResist=0.25),
    "ItemDaggerJump": dict(CD=6, Duration=999),
    "ItemCleave": dict(Duration=999, BuffCleave=0.5),
    "ItemRefresh": dict(CD=10),
    "ItemElectricityBolt": dict(CD=0.2, Radius=2.5, DamageType=MAG, P=[("Count", 3)]),
    "ItemOrbAura": dict(Duration=999, Radius=1, P=[("ItemId", ORB_ITEM_ID)]),
}

GACHA_DEF = dict(Duration=999)

SKILL_FX = {}  # effect name -> model key of tModelSkill


def skill_row(sid, member, lv, d, fx=True):
    dmg = at(d.get("Damage"), lv)
    if dmg is None:
        dmg_cell = ""
    else:
        dmg_cell = pair(dmg[0], dmg[1])
    params = ["%s=%s" % (n, num(at(v, lv))) for n, v in d.get("P", [])]
    if len(params) > 3:
        sys.exit("skill %s has more than three parameters" % member)
    params += [""] * (3 - len(params))
    effect = ("fx_" + member[0].lower() + member[1:]) if fx else ""
    if effect:
        SKILL_FX[effect] = True
    buffs = [at(d.get(f, 0), lv) for f in BUFF_FIELDS]
    return [sid, "Icon_Skill_" + member, "SkillName_" + member, "SkillDesc_" + member,
            "SkillName_" + member, "SkillDesc_" + member, lv, at(d.get("CD", 0), lv), dmg_cell,
            at(d.get("DamageType", 0), lv), at(d.get("Duration", 0), lv), at(d.get("Radius", 0), lv),
            d.get("BulletConfig", "")] + buffs + params + [effect, "sfx_skill_" + member[0].lower() + member[1:]]


SKILL_BULLETS = set()


def skill_rows(synergy_tiers):
    rows = []
    for member in UNIT_SKILLS:
        d = UNIT_SKILL_DEFS[member]
        if d.get("BulletConfig"):
            SKILL_BULLETS.add(d["BulletConfig"])
        for lv in (1, 2, 3):
            rows.append(skill_row(SKILL_ID[member], member, lv, d,
                                  fx=member not in ("MoonGlaive", "ManaBreak")))
    for member, sid in SYNERGY_SKILLS.items():
        for lv in range(1, synergy_tiers[sid] + 1):
            rows.append(skill_row(sid, member, lv, SYNERGY_SKILL_DEFS[member]))
    for member, sid in ITEM_SKILLS.items():
        rows.append(skill_row(sid, member, 1, ITEM_SKILL_DEFS[member]))
    rows.append(skill_row(4001, "GachaWinner", 1, GACHA_DEF))
    for member, sid in SECONDARY.items():
        for lv in (1, 2, 3):
            rows.append(skill_row(sid, member, lv, UNIT_SKILL_DEFS[member]))
    return rows


# ---------------------------------------------------------------------------------------------
# tSynergy: (synergy, tier counts, tier values, skill)
# ---------------------------------------------------------------------------------------------

SYNERGIES = [
    ("DemonHunter", [1, 2], ["1", "2"], 0),
    ("Rogue", [2, 4, 6], ["1", "2", "3"], 0),
    ("Assassin", [3, 6], ["0.15|2", "0.3|2.5"], 0),
    ("Templar", [2], ["1"], 2000),
    ("Ranger", [2, 4], ["1", "2"], 2008),
    ("Mage", [3, 6], ["1", "2"], 2009),
    ("Berserker", [2, 4], ["1", "2"], 2006),
    ("Shaman", [2, 4], ["1", "2"], 2001),
    ("Warlock", [2, 4], ["0.15", "0.3"], 0),
    ("Guardian", [2, 4], ["1", "2"], 2011),
    ("Demon", [1], ["0.5"], 0),
    ("Voodoo", [2, 4], ["0.15", "0.3"], 2002),
    ("Beast", [2, 4], ["1", "2"], 2012),
    ("Troll", [2, 4, 6], ["150", "300", "500"], 0),
    ("Feline", [2, 4], ["1", "2"], 2005),
    ("Angel", [2, 4], ["1", "2"], 2010),
    ("Dragon", [3], ["1"], 0),
    ("Dwarf", [2], ["1.5"], 0),
    ("Faceless", [2, 4], ["1", "2"], 2013),
    ("Elf", [2, 4], ["1", "2"], 2003),
    ("Human", [2, 4], ["1", "2"], 2004),
    ("Homunculi", [2, 4], ["0.1", "0.2"], 2014),
    ("Undead", [2, 4], ["1", "2"], 2007),
]

SYNERGY_COLUMNS = ["SynergyId", "Icon", "Name", "Desc", "SynergyType", "Tier1Num", "Tier1Val", "Tier2Num",
                   "Tier2Val", "Tier3Num", "Tier3Val", "SkillId"]


def synergy_rows():
    rows = []
    for name, counts, vals, skill in SYNERGIES:
        is_race = name in RACES
        prefix = "Spec" if is_race else "Class"
        tiers = []
        for t in range(3):
            if t < len(counts):
                tiers += [counts[t], vals[t]]
            else:
                tiers += [0, ""]
        rows.append([SPEC[name], "Icon_Spec_" + name, prefix + "Name_" + name, prefix + "Desc_" + name,
                     1 if is_race else 2] + tiers + [skill])
    return rows


# ---------------------------------------------------------------------------------------------
# tItems
# ---------------------------------------------------------------------------------------------

ITEM_COLUMNS = ["Id", "Icon", "NameId", "DesId", "Info", "Tier", "Weight", "AtkPhyPower", "AtkSpeed",
                "ReduceAtkSpeed", "PhyResist", "MagResist", "ReducePhyResist", "ReduceMagResist", "MaxHp",
                "HpRecPerSec", "MPSpdAtk", "MPSpdDmg", "LifeSteal", "BlockDmg", "ReturnDmg", "SelfSkill",
                "Range", "Interval", "TargetNum", "AdditionalSpec", "P1", "P2"]
ITEM_STATS = ITEM_COLUMNS[7:21]

# id: (weight, stats, self skill, additional spec, P1, info)
ITEMS = {
    1001: (10, dict(AtkPhyPower=10), 0, 0, 0, "Blade"),
    1002: (10, dict(AtkSpeed=0.1), 0, 0, 0, "Gloves"),
    1003: (10, dict(PhyResist=0.1), 0, 0, 0, "Buckler"),
    1004: (10, dict(MagResist=0.12), 0, 0, 0, "Cloak"),
    1005: (10, dict(MaxHp=120), 0, 0, 0, "Belt"),
    1006: (10, dict(HpRecPerSec=6), 0, 0, 0, "Ring of regeneration"),
    1007: (10, dict(MPSpdAtk=0.1), 0, 0, 0, "Mana charm"),
    1008: (10, dict(MPSpdDmg=0.05), 0, 0, 0, "Sage stone"),
    1009: (10, dict(LifeSteal=0.08), 0, 0, 0, "Fang"),
    1010: (10, dict(BlockDmg=8), 0, 0, 0, "Shield"),
    1011: (10, dict(ReducePhyResist=0.08), 0, 0, 0, "Blight stone"),
    1012: (10, dict(AtkPhyPower=6, MaxHp=60), 0, 0, 0, "Circlet"),
    2001: (10, dict(AtkPhyPower=20), 0, 0, 0, "Broadsword"),
    2002: (10, dict(AtkSpeed=0.18), 0, 0, 0, "Quickblade"),
    2003: (10, dict(PhyResist=0.18, BlockDmg=10), 0, 0, 0, "Chainmail"),
    2004: (10, dict(MagResist=0.22, HpRecPerSec=5), 0, 0, 0, "Hood"),
    2005: (10, dict(MaxHp=250), 0, 0, 0, "Vitality orb"),
    2006: (10, dict(LifeSteal=0.15, AtkPhyPower=8), 0, 0, 0, "Vladmir mask"),
    2007: (10, dict(ReturnDmg=0.2, PhyResist=0.1), 0, 0, 0, "Blade mail"),
    3001: (10, dict(ReducePhyResist=0.2, ReduceMagResist=0.2), 0, 0, 0, "Desolator"),
    3002: (10, dict(AtkPhyPower=15), 3003, 0, 0, "Battle axe"),
    3003: (10, dict(AtkSpeed=0.1), 3002, 0, 0, "Blink dagger"),
    3004: (8, dict(MaxHp=100), 0, SPEC["Assassin"], 0, "Assassin emblem"),
    3005: (8, dict(MaxHp=100), 0, SPEC["Mage"], 0, "Mage emblem"),
    3006: (10, dict(MPSpdAtk=0.2, MPSpdDmg=0.1), 0, 0, 0, "Soul booster"),
    4001: (10, dict(MagResist=0.3, MaxHp=150), 3001, 0, 0, "Sphere"),
    4002: (10, dict(AtkPhyPower=25, MPSpdAtk=0.15), 3004, 0, 0, "Refresher orb"),
    4003: (10, dict(AtkSpeed=0.2), 3005, 0, 0.25, "Maelstrom"),
    4004: (10, dict(AtkPhyPower=45, LifeSteal=0.1), 0, 0, 0, "Divine rapier"),
    4005: (10, dict(MaxHp=500, HpRecPerSec=12), 0, 0, 0, "Heart"),
    4006: (10, dict(MaxHp=200, PhyResist=0.1), 3006, 0, 0, "Aura orb"),
    ORB_ITEM_ID: (0, dict(AtkSpeed=-0.15, ReduceAtkSpeed=-0.15, PhyResist=0.15, ReducePhyResist=0.15), 0, 0, 0,
                  "Aura orb values"),
}


def item_rows():
    rows = []
    for iid, (weight, stats, selfskill, addspec, p1, info) in ITEMS.items():
        tier = iid // 1000
        vals = []
        for col in ITEM_STATS:
            vals.append(stats.get(col, 0))
        rows.append([iid, "Icon_Item_%d" % iid, "Item_Name_%d" % iid, "Item_Desc_%d" % iid, info, tier, weight]
                    + vals + [selfskill, 0, 0, 0, addspec, p1, 0])
    return rows


# ---------------------------------------------------------------------------------------------
# tRound
# ---------------------------------------------------------------------------------------------

ROUND_COLUMNS = ["Round", "Opponent", "BaseGold", "WinGold", "Damage", "Quality1Drop", "Quality2Drop",
                 "Quality3Drop", "Quality4Drop", "TimePickUpCard", "ItemIfDrop", "MaxRoundTime"]
LAST_ROUND = 45

# neutral round: (monsters as (x, z, id), drop tier weights 1-4)
NEUTRAL_ROUNDS = {
    1: ([(2, 3, 10001), (3, 3, 10001)], (100, 0, 0, 0)),
    2: ([(1, 3, 10011), (4, 3, 10011), (2, 2, 10012)], (80, 20, 0, 0)),
    5: ([(1, 3, 10021), (4, 3, 10021), (2, 1, 10022), (3, 1, 10022)], (60, 40, 0, 0)),
    10: ([(1, 3, 10031), (4, 3, 10031), (2, 1, 10032), (3, 1, 10032)], (30, 50, 20, 0)),
    15: ([(1, 3, 10041), (3, 3, 10041), (5, 3, 10041), (2, 2, 10042)], (15, 45, 35, 5)),
    20: ([(1, 3, 10051), (4, 3, 10051), (1, 1, 10052), (4, 1, 10052)], (5, 35, 45, 15)),
    25: ([(1, 3, 10061), (4, 3, 10061), (2, 1, 10062), (3, 1, 10062), (5, 1, 10062)], (0, 25, 50, 25)),
    30: ([(2, 3, 10071), (0, 3, 10081), (5, 3, 10081)], (0, 10, 50, 40)),
    35: ([(2, 3, 10082), (0, 2, 10091), (5, 2, 10091), (2, 1, 10081)], (0, 5, 40, 55)),
    40: ([(2, 3, 10101), (0, 2, 10091), (5, 2, 10091)], (0, 0, 30, 70)),
}


def round_damage(r):
    if r <= 5:
        return 0
    if r <= 10:
        return 2
    if r <= 20:
        return 3
    if r <= 30:
        return 5
    if r <= 40:
        return 7
    return 10


def round_rows():
    rows = []
    for r in range(1, LAST_ROUND + 1):
        base = min(r, 5)
        if r in NEUTRAL_ROUNDS:
            monsters, weights = NEUTRAL_ROUNDS[r]
            opp = "#".join("%d,%d|%d" % m for m in monsters)
            rows.append([r, opp, base, 1, round_damage(r)] + list(weights) + [30, 1, 30])
        else:
            rows.append([r, "0", base, 1, round_damage(r), 0, 0, 0, 0, 30, 0, 40])
    return rows


# ---------------------------------------------------------------------------------------------
# Levels, leagues, avatars, payments
# ---------------------------------------------------------------------------------------------

PLAYER_LEVELS = [
    (1, 0, 1, (100, 0, 0, 0, 0)),
    (2, 1, 2, (70, 30, 0, 0, 0)),
    (3, 2, 3, (60, 35, 5, 0, 0)),
    (4, 4, 4, (50, 35, 15, 0, 0)),
    (5, 8, 5, (40, 35, 23, 2, 0)),
    (6, 16, 6, (33, 30, 30, 7, 0)),
    (7, 24, 7, (30, 30, 30, 10, 0)),
    (8, 32, 8, (24, 30, 30, 15, 1)),
    (9, 40, 9, (22, 30, 25, 20, 3)),
    (10, 48, 10, (19, 25, 25, 25, 6)),
]


def player_lv_rows():
    return [[lv, exp, chess] + list(w) for lv, exp, chess, w in PLAYER_LEVELS]


def account_lv_rows():
    rows = []
    exp = 0
    for lv in range(1, 31):
        rows.append([lv, exp, 1 if lv % 5 == 0 else 0])
        exp += 100 + 50 * lv
    return rows


LEAGUE_SCORES = [0, 300, 600, 1000, 1500, 2100, 2800, 3600]


def league_rows():
    rows = []
    for i, score in enumerate(LEAGUE_SCORES):
        lv = i + 1
        rows.append([lv, "League%d_Name" % lv, "Icon_League_%d" % lv, score, 100 + 20 * i,
                     "Frame_League_%d" % lv, LEAGUE_SCORES[max(i - 1, 0)], 50 * lv])
    return rows


def league_reward_rows():
    rows = []
    score_by_rank = [30, 20, 12, 5, -5, -10, -15, -20]
    for lv in range(1, 9):
        for rank in range(1, 9):
            score = score_by_rank[rank - 1]
            if lv == 1 and score < 0:
                score = 0
            rows.append([lv, rank, score, (9 - rank) * (2 + lv), (9 - rank) * 5 + 10])
    return rows


def avatar_rows():
    rows = []
    for idx in range(1, 13):
        reward = 10 if idx == 1 else (1 if idx <= 8 else 0)
        rows.append([idx, "Avatar_Name_%d" % idx, "Icon_Avatar_%d" % idx, reward])
    return rows


def payment_rows():
    products = [(1, "gem_pack_1", 60, 1, 0, 0, "0.99"), (2, "gem_pack_2", 300, 0, 30, 0, "4.99"),
                (3, "gem_pack_3", 650, 0, 80, 1, "9.99"), (4, "gem_pack_4", 1400, 0, 200, 0, "19.99"),
                (5, "gem_pack_5", 3800, 0, 600, 1, "49.99"), (6, "gem_pack_6", 8000, 0, 1600, 0, "99.99")]
    return [[no, pid, "Payment_Name_%d" % no, gem, first, bonus, hot, price]
            for no, pid, gem, first, bonus, hot, price in products]


MODEL_COLUMNS = ["Name"] + ["Lv%d" % i for i in range(1, 12)]


def model_rows(keys, prefix, star_levels=False):
    rows = []
    for key in keys:
        if star_levels:
            names = ["%s%s_s%d" % (prefix, key, min(lv, 3)) for lv in range(1, 12)]
        else:
            names = ["%s%s" % (prefix, key)] * 11
        rows.append([key] + names)
    return rows


# ---------------------------------------------------------------------------------------------
# State-step scripts
# ---------------------------------------------------------------------------------------------

# eQelAIState values
S_INIT, S_IDLE, S_RUN, S_PATROL, S_DIE, S_STANDBY, S_AMMOFLYING, S_AMMOACTION = 1, 2, 3, 4, 5, 7, 8, 9
S_ATK, S_ATKEND, S_SKILL1, S_STUN, S_DISAPPEAR, S_RUNEND = 10, 11, 14, 16, 20, 21
S_GACHAWAIT, S_GACHABATTLE = 23, 24
# eQelCmd values
C_NOTHING, C_LOOP, C_PREFAB, C_EFFECT, C_SFX, C_UPDATEAI, C_ANIM, C_HURTPOS, C_AMMOPOS = 0, 1, 2, 6, 8, 12, 19, 21, 22
# eQelAnimationType values
A_IDLE, A_SHOOT, A_DIE, A_RUN, A_ATTACK, A_SKILL, A_STUN = 100, 200, 300, 400, 500, 600, 800


def step(cmd, t, **params):
    parts = ["c:2:%d" % cmd, "t:1:%s" % num(float(t))]
    for name, value in params.items():
        if isinstance(value, bool):
            parts.append("%s:3:%s" % (name, "true" if value else "false"))
        elif isinstance(value, int):
            parts.append("%s:2:%d" % (name, value))
        elif isinstance(value, float):
            parts.append("%s:1:%s" % (name, num(value)))
        else:
            parts.append("%s:4:%s" % (name, value))
    return ",".join(parts)


def anim(t, kind, loop):
    return step(C_ANIM, t, anim=kind, loop=loop)


def script(blocks):
    return "|||".join(";".join([str(state)] + steps) for state, steps in blocks)


def loop_block(state):
    return (state, [step(C_NOTHING, 0), step(C_LOOP, 1)])


# Anchor paths inside a unit model: the first segment stands for the model instance itself, the
# rest follows the stand-in models (root -> "Model" -> "Bip001" -> "Spine" / "Weapon").
HURT_DUMMY = "Prefab/Model/Bip001/Spine"
AMMO_DUMMY = "Prefab/Model/Bip001/Weapon"


def unit_script(kind, model, hit_fx):
    # The steps only the host shows (models, animations, effects, sounds) take the places of
    # DoNothing steps or come with their own wait, and every list keeps its steps, waits, Loop and
    # UpdateAI positions: the simulation (which hashes the step index and timer) runs the same.
    hit_anim = A_ATTACK if kind == "melee" else A_SHOOT
    blocks = [
        (S_INIT, [step(C_PREFAB, 0, prefab=model, type=3), step(C_HURTPOS, 0, dummy=HURT_DUMMY),
                  step(C_AMMOPOS, 0, dummy=AMMO_DUMMY)]),
        (S_IDLE, [anim(0, A_IDLE, True)]),
        (S_RUN, [anim(0, A_RUN, True)]),
        (S_RUNEND, [anim(0, A_IDLE, True)]),
        # The strike's spark at the weapon as the swing or shot follows through.
        (S_ATK, [anim(0, hit_anim, False), step(C_UPDATEAI, 0.3),
                 step(C_SFX, 0, type=1, sfx="sfx_attack_" + kind),
                 step(C_EFFECT, 0.2, name=hit_fx, dummy=AMMO_DUMMY, world=False, duration=0.5,
                      state_stop=False, can_be_paused=True, max=1)]),
        (S_ATKEND, [anim(0, A_IDLE, True), step(C_LOOP, 0.5)]),
    ]
    if kind == "channel":
        blocks.append((S_SKILL1, [anim(0, A_SKILL, True), step(C_SFX, 0, type=1, sfx="sfx_channel"),
                                  step(C_NOTHING, 30)]))
    else:
        blocks.append((S_SKILL1, [anim(0, A_SKILL, False), step(C_UPDATEAI, 0.3),
                                  step(C_SFX, 0, type=1, sfx="sfx_cast"), step(C_NOTHING, 30)]))
    blocks += [
        (S_STUN, [anim(0, A_STUN, True), step(C_LOOP, 0.5)]),
        (S_DIE, [anim(0, A_DIE, False), step(C_SFX, 0, type=1, sfx="sfx_die"), step(C_NOTHING, 1)]),
        (S_DISAPPEAR, [step(C_NOTHING, 0)]),
    ]
    return script(blocks)


def ammo_script(name):
    return script([
        (S_AMMOFLYING, [step(C_PREFAB, 0, prefab=name, type=2), step(C_LOOP, 0.5)]),
        (S_AMMOACTION, [step(C_SFX, 0, type=1, sfx="sfx_hit_" + name[5:])]),
        (S_DIE, [step(C_NOTHING, 0)]),
    ])


def level_script():
    return script([loop_block(S_PATROL), loop_block(S_STANDBY), loop_block(S_SKILL1), loop_block(S_STUN),
                   loop_block(S_GACHAWAIT), loop_block(S_GACHABATTLE)])


def player_script():
    return script([loop_block(S_STANDBY)])


def skill_script():
    return script([(S_IDLE, [step(C_NOTHING, 0)])])


def write_step(name, text):
    with open(os.path.join(STEP_DIR, name + ".txt"), "w", encoding="utf-8", newline="") as f:
        f.write(text)


# ---------------------------------------------------------------------------------------------
# Consistency checks of the definitions (the data checker tool checks the written tables)
# ---------------------------------------------------------------------------------------------

def check_definitions():
    ids = [c[0] for c in CARDS]
    assert len(ids) == len(set(ids)) == 70, "cards"
    assert sorted(ids) == list(range(1001, 1038)) + list(range(2001, 2034)), "card ids"
    used = {c[4] for c in CARDS if c[4]}
    missing = set(UNIT_SKILLS) - used
    assert not missing, "skills without a card: %s" % sorted(missing)
    counts = {}
    for c in CARDS:
        for s in (c[2], c[3]):
            counts[s] = counts.get(s, 0) + 1
    for name, tiers, vals, _ in SYNERGIES:
        assert counts.get(name, 0) >= tiers[-1], "synergy %s has %d cards for tier %d" % (
            name, counts.get(name, 0), tiers[-1])
        assert len(tiers) == len(vals)
    for member in UNIT_SKILLS + list(SECONDARY):
        assert member in UNIT_SKILL_DEFS, member
    for uid, q, race, cls, skill, over in CARDS:
        utype, rng = CLASS_TYPE[cls]
        utype = over.get("type", utype)
        rng = over.get("range", rng)
        if skill in ("MoonGlaive", "Assassinate", "ChainFrost", "ShurikenToss", "PowerShot", "Illuminate"):
            assert utype == HUNTER or (utype == ROGUE and rng > 0), "%d must be ranged" % uid
        if skill == "BladeFury":
            assert utype == WARRIOR, "%d must be melee" % uid
    for tier in (1, 2, 3, 4):
        assert sum(1 for i, v in ITEMS.items() if i // 1000 == tier and v[0] > 0) >= 3, "item tier %d" % tier
    assert ORB_ITEM_ID in ITEMS and ORB_ITEM_ID // 1000 == 0 and ITEMS[ORB_ITEM_ID][0] == 0, "hidden orb row"
    orb = ITEMS[ORB_ITEM_ID][1]
    assert orb["AtkSpeed"] < 0 and orb["ReduceAtkSpeed"] < 0, "orb: haste for allies, slow for opponents"


def main():
    check_definitions()
    os.makedirs(TABLE_DIR, exist_ok=True)
    os.makedirs(STEP_DIR, exist_ok=True)
    synergy_tiers = {}
    for name, tiers, _, skill in SYNERGIES:
        if skill:
            synergy_tiers[skill] = len(tiers)
    for sid in SYNERGY_SKILLS.values():
        synergy_tiers.setdefault(sid, 1)

    write_table("tUnit", UNIT_COLUMNS, unit_rows())
    write_table("tSkill", SKILL_COLUMNS, skill_rows(synergy_tiers))
    write_table("tSynergy", SYNERGY_COLUMNS, synergy_rows())
    write_table("tItems", ITEM_COLUMNS, item_rows())
    write_table("tRound", ROUND_COLUMNS, round_rows())
    write_table("tPlayerLv", ["PlayerLv", "Exp", "Chesses", "Quality1Drop", "Quality2Drop", "Quality3Drop",
                              "Quality4Drop", "Quality5Drop"], player_lv_rows())
    write_table("tAccountLv", ["Lv", "Exp", "AvatarGacha"], account_lv_rows())
    write_table("tLeague", ["LeagueLv", "Name", "Icon", "LeagueScore", "MaxSweetsPerDay", "Frame",
                            "ResetScore", "SeasonRewardGem"], league_rows())
    write_table("tLeagueReward", ["LeagueLv", "Rank", "Score", "Sweets", "PlayerExp"], league_reward_rows())
    write_table("tAvatar", ["AvatarIdx", "Name", "Icon", "RewardType"], avatar_rows())
    write_table("tPayment", ["No", "Id", "Name", "Gem", "FirstPurchase", "Bonus", "Hot", "Price"],
                payment_rows())
    write_table("tPlayer", ["Id"], [[1]])

    ammo = sorted({r[21] for r in unit_rows()} | SKILL_BULLETS)
    write_table("tModelUnit", MODEL_COLUMNS, model_rows([c for _, c, _ in sorted(UNIT_CONFIGS.values(),
                                                                             key=lambda v: v[1])],
                                                        "model_unit_", star_levels=True))
    write_table("tModelAmmo", MODEL_COLUMNS, model_rows(ammo, "model_"))
    write_table("tModelSkill", MODEL_COLUMNS, model_rows(sorted(SKILL_FX), "model_"))
    write_table("tModelHero", MODEL_COLUMNS, model_rows(["Hero_Default", "Hero_Knight", "Hero_Mage"],
                                                        "model_hero_", star_levels=True))
    write_table("tModelTower", MODEL_COLUMNS, model_rows(["Tower_Default"], "model_tower_", star_levels=True))

    # State-step scripts: remove stale generated ones first so a renamed config leaves nothing behind.
    for f in os.listdir(STEP_DIR):
        if f.endswith(".txt"):
            os.remove(os.path.join(STEP_DIR, f))
    write_step("levelBrain", level_script())
    write_step("playerBrain", player_script())
    write_step("skillBrain", skill_script())
    for name, (kind, model, hit_fx) in sorted(UNIT_CONFIGS.items()):
        write_step(name, unit_script(kind, model, hit_fx))
    for name in ammo:
        write_step(name, ammo_script(name))


if __name__ == "__main__":
    main()
