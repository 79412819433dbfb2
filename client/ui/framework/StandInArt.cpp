// The stand-in art table and the badges drawn from it.
#include "client/ui/framework/StandInArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "config/ConfigLibInterface.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Font.h"

namespace {
// Colours of the five qualities (and of item tiers 1 to 4, one step up).
constexpr std::uint32_t kQuality[6] = {0x9aa0a6, 0xd9d9d0, 0x59d94d, 0x408cff, 0xbf59ff, 0xff9926};
// The rim colour of skills whose icon name contains "Debuff"; it wins over the colour in the
// skill's table row.
constexpr std::uint32_t kDebuff = 0x8a3b9e;

// Splits 0xRRGGBB into an opaque colour: 0xff9926 becomes 1, 0.6 and about 0.15.
plat::Color Rgb(std::uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
          static_cast<float>(rgb & 255) / 255.0f, 1};
}

// Turns hue, saturation and value into an opaque colour. The hue counts whole turns, so 1.25 is
// the same as 0.25; it must not be negative, since fmod keeps the sign. Hue(0.5, 0.6, 0.8) has h =
// 3, c = x = 0.48 and m = 0.32, which gives the cyan (0.32, 0.8, 0.8).
plat::Color Hue(float h, float s, float v) {
  h = std::fmod(h, 1.0f) * 6;
  const float c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1)), m = v - c;
  float r = 0, g = 0, b = 0;
  if (h < 1) r = c, g = x;
  else if (h < 2) r = x, g = c;
  else if (h < 3) g = c, b = x;
  else if (h < 4) g = x, b = c;
  else if (h < 5) r = x, b = c;
  else r = c, b = x;
  return {r + m, g + m, b + m, 1};
}

// The 32-bit FNV-1a hash. It gives the same value on every platform and run, which std::hash does
// not promise, so an icon coloured by its name keeps its colour. Unsigned overflow wraps and is
// part of the method.
std::uint32_t NameHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  // Read as unsigned char, so that bytes above 127 hash alike whether or not plain char is signed.
  for (unsigned char ch : name) hash = (hash ^ ch) * 16777619u;
  return hash;
}

// Brightens (k above 1) or darkens a colour. Channels stop at 1, so a strong brightening shifts
// the hue of a colour that is already bright; alpha stays as it is.
plat::Color Scale(plat::Color c, float k) { return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a}; }
// t is the share of b: Mix(fill, white, 0.45) goes 45% of the way to white.
plat::Color Mix(plat::Color a, plat::Color b, float t) { return plat::Color::Lerp(a, b, t); }

// Source-over of `c` with coverage `k` onto `d`.
plat::Color Over(plat::Color d, plat::Color c, float k) {
  // The colours are not premultiplied, so each channel is weighted by its alpha and divided by the
  // resulting one. White with coverage 0.5 over opaque black gives a = 0.5, outA = 1 and a mid
  // grey.
  const float a = c.a * k, outA = a + d.a * (1 - a);
  // Both layers are fully transparent here, and the division below would be by zero.
  if (outA <= 0) return plat::Color::Clear();
  return {(c.r * a + d.r * d.a * (1 - a)) / outA, (c.g * a + d.g * d.a * (1 - a)) / outA,
          (c.b * a + d.b * d.a * (1 - a)) / outA, outA};
}

// Whether a point (x right, y down, both -1..1) is inside the silhouette of the shape,
// shrunk by `inset`.
bool Inside(BadgeShape shape, float x, float y, float inset) {
  // Using the absolute x makes every shape symmetric left to right. The shield and the banner also
  // need the signed y, because their top and bottom differ.
  const float ax = std::fabs(x), ay = std::fabs(y);
  switch (shape) {
    case BadgeShape::Coin:
    case BadgeShape::Disc:
    case BadgeShape::Portrait:
      // The radius stops at 0.92, so a shadow shifted down by 0.06 still ends inside the picture,
      // at 0.98.
      return std::hypot(x, y) < 0.92f - inset;
    case BadgeShape::Bare:  // the count bubble of a sign without a glyph
      return std::hypot(x, y) < 0.80f - inset;
    case BadgeShape::Ring: {
      const float r = std::hypot(x, y);
      // The inset narrows the band from both sides; at inset 0 it runs from 0.76 to 0.96.
      return r < 0.96f - inset && r > 0.76f + inset;
    }
    case BadgeShape::Hexagon: {  // pointy top
      // r is the distance to a corner and r * 0.866 (the cosine of 30 degrees) the distance to a
      // side. The first test cuts the two upright sides, the second the four slanted ones; at x =
      // 0 it allows y up to r, which is the point.
      const float r = 0.95f - inset;
      return ax < r * 0.866f && ax * 0.5f + ay * 0.866f < r * 0.866f;
    }
    case BadgeShape::Shield: {  // a heater shield: a flat top, straight sides, a point below
      const float top = -0.86f + inset, side = 0.80f - inset;
      if (y < top || ax > side) return false;
      if (y < 0.10f) return true;
      // Runs from 0 where the straight sides end to 1 at the tip, and the half width follows a
      // quarter ellipse. With inset 0, y = 0.51 gives t = 0.5 and a half width of 0.8 *
      // sqrt(0.75), about 0.69.
      const float t = (y - 0.10f) / (0.92f - inset - 0.10f);
      return t < 1 && ax < side * std::sqrt(std::max(0.0f, 1 - t * t));
    }
    case BadgeShape::Banner: {  // a pennant: a flat top, a notched tail
      const float side = 0.78f - inset, top = -0.90f + inset, bottom = 0.92f - inset;
      if (ax > side || y < top || y > bottom) return false;
      // Cuts the notch: at the sides the cloth reaches the bottom at 0.92, in the middle it ends
      // 0.35 higher, at 0.57.
      return y < bottom - 0.35f * (1 - ax / side);
    }
    case BadgeShape::Tile: {  // a rounded square
      const float h = 0.90f - inset, r = 0.26f;
      // The distance beyond the inner square, whose half side is h - r = 0.64 at inset 0. Along
      // the straight sides one part is 0 and only the h tests matter; at the corners the circle
      // test does. The point (0.85, 0.85) gives 0.21 twice, a sum of 0.088 against 0.068, so it is
      // outside.
      const float qx = std::max(ax - (h - r), 0.0f), qy = std::max(ay - (h - r), 0.0f);
      return ax < h && ay < h && qx * qx + qy * qy < r * r;
    }
  }
  return false;
}

// The coverage (0..1) of a shape at a pixel, from 4 x 4 samples.
float Coverage(BadgeShape shape, int px, int py, int size, float inset, float dx = 0, float dy = 0) {
  int in = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx) {
      // Takes the centre of each sub-square and maps the picture to -1..1. For size 64 the first
      // sample of pixel 0 is 0.125 / 64 * 2 - 1, about -0.996. Subtracting dx and dy moves the
      // shape right and down.
      const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / 4) / static_cast<float>(size) * 2 - 1 - dx;
      const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / 4) / static_cast<float>(size) * 2 - 1 - dy;
      in += Inside(shape, x, y, inset) ? 1 : 0;
    }
  // The result moves in steps of 1/16, so 12 samples inside give 0.75; this is what softens the
  // edges.
  return static_cast<float>(in) / 16.0f;
}

// A drawn mark where no font has the glyph: a diamond, a ring, a cross or bars by the glyph.
float FallbackMark(char32_t glyph, float x, float y) {
  // The code point picks the mark, so a glyph gets the same one each time: U+2694 leaves 0 (the
  // diamond) and U+2605 leaves 1 (the ring).
  switch (glyph % 4) {
    case 0: return std::fabs(x) + std::fabs(y) < 0.45f ? 1.0f : 0.0f;
    case 1: return std::hypot(x, y) < 0.45f && std::hypot(x, y) > 0.25f ? 1.0f : 0.0f;
    case 2: return (std::fabs(x) < 0.12f || std::fabs(y) < 0.12f) && std::fabs(x) < 0.45f && std::fabs(y) < 0.45f ? 1.0f : 0.0f;
    // Cuts the 0.84 width into five columns of 0.168 and fills the even ones, which leaves three
    // bars.
    default: return std::fabs(y) < 0.42f && std::fabs(x) < 0.42f && static_cast<int>((x + 0.42f) / 0.168f) % 2 == 0 ? 1.0f : 0.0f;
  }
}

// A star counts only at the end and stands for any rest, even an empty one:
// "Icon/skill/Icon_Skill_Ravage*" takes that name itself and any longer one that begins with it.
// Without a star the whole path must be equal.
bool Matches(const char* pattern, std::string_view path) {
  const std::string_view p(pattern);
  // A path shorter than the pattern is taken whole by substr and then simply compares unequal.
  if (!p.empty() && p.back() == '*') return path.substr(0, p.size() - 1) == p.substr(0, p.size() - 1);
  return path == p;
}

// Units by their icon name: the first row's quality and species.
struct UnitFacts {
  int m_Quality = 0;
  // An eUnitSpec value of 100 or more; -1 means that none was found.
  int m_Species = -1;
};
std::map<std::string, UnitFacts> ReadUnitFacts() {
  std::map<std::string, UnitFacts> out;
  try {
    TableUnit& units = ConfigLibInterface::Instance().GetTableUnit();
    for (int id : units.GetUnitIdList())
      for (const TableUnit::TableUnitData* row : units.GetUnitData(id)) {
        // Rows that share an icon name write to the same entry, in the order in which the table
        // gives them.
        UnitFacts& f = out[row->Ref().m_Icon];
        f.m_Quality = row->Ref().m_Quality;
        // A unit's list mixes species with other values; those below 100 are skipped and leave the
        // species as it was.
        for (eUnitSpec s : row->Ref().m_UnitSpec)
          if (static_cast<int>(s) >= 100) f.m_Species = static_cast<int>(s);
      }
  } catch (const std::exception&) {
    // No tables: units are drawn by their name alone.
  }
  return out;
}

// Searches the items one by one for the first whose icon has this name. An unknown name, or tables
// that cannot be read, gives 0, which IconArtFor draws with a grey rim and no pips.
int ItemTier(std::string_view name) {
  try {
    ConfigLibInterface& config = ConfigLibInterface::Instance();
    for (int id : config.GetAllItemIds())
      if (const TableItemData* row = config.GetItemData(id); row && row->Ref().m_Icon == name) return row->Ref().m_Tier;
  } catch (const std::exception&) {
  }
  return 0;
}

// Indexed by the species value minus 100, so 100 is Demon and 112 is Undead. The order has to
// follow the enum; a swapped pair would give units each other's glyph and colour.
const char* const kSpeciesIcon[13] = {"Icon_Spec_Demon", "Icon_Spec_Voodoo", "Icon_Spec_Beast",     "Icon_Spec_Troll",
                                      "Icon_Spec_Feline", "Icon_Spec_Angel", "Icon_Spec_Dragon",     "Icon_Spec_Dwarf",
                                      "Icon_Spec_Faceless", "Icon_Spec_Elf", "Icon_Spec_Human",      "Icon_Spec_Homunculi",
                                      "Icon_Spec_Undead"};
}  // namespace

const char* IconKindName(IconKind kind) {
  switch (kind) {
    case IconKind::Currency: return "currency";
    case IconKind::Species: return "species";
    case IconKind::Class: return "class";
    case IconKind::Item: return "item";
    case IconKind::Skill: return "skill";
    case IconKind::Unit: return "unit";
    case IconKind::League: return "league";
    case IconKind::Frame: return "frame";
    case IconKind::Avatar: return "avatar";
    case IconKind::Sign: return "sign";
  }
  return "?";
}

// The shape depends on the kind alone, so a new kind needs a case here and usually one in
// IconArtFor; until then it falls through to the tile.
BadgeShape ShapeOf(IconKind kind) {
  switch (kind) {
    case IconKind::Currency: return BadgeShape::Coin;
    case IconKind::Species: return BadgeShape::Hexagon;
    case IconKind::Class: return BadgeShape::Shield;
    case IconKind::Item: return BadgeShape::Tile;
    case IconKind::Skill: return BadgeShape::Disc;
    case IconKind::League: return BadgeShape::Banner;
    case IconKind::Frame: return BadgeShape::Ring;
    case IconKind::Unit:
    case IconKind::Avatar: return BadgeShape::Portrait;
    case IconKind::Sign: return BadgeShape::Bare;
  }
  return BadgeShape::Tile;
}

// IconArtFor takes the first row that matches, so order matters: exact names come before the
// starred catch-all of their folder, and a row placed after it would never be reached. A colour of
// 0 asks for one derived from the name, and a glyph of 0 for none. The last two values, where
// given, are a corner mark and its colour.
const std::vector<IconArtRow>& IconArtTable() {
  using K = IconKind;
  // Built on the first call and kept until the program ends, so references to its rows stay valid.
  static const std::vector<IconArtRow> rows = {
      // Currencies.
      {"Icon/Currency/Candy", K::Currency, U'\U0001F36C', 0xf06aa8},
      {"Icon/Currency/Gems", K::Currency, U'\U0001F48E', 0x2fb8d8},
      {"Icon/Currency/Trophy", K::Currency, U'\U0001F3C6', 0xe8b030},
      {"Icon/Currency/Gold", K::Currency, U'\U0001F4B0', 0xf0b429},
      {"Icon/Currency/Exp", K::Currency, U'\u2605', 0x7a5cd6},
      // The home screen's top bar names the same currencies by its own paths.
      {"UI/Home/Candy_candy", K::Currency, U'\U0001F36C', 0xf06aa8},
      {"UI/Home/Trophy_trophy", K::Currency, U'\U0001F3C6', 0xe8b030},
      // The friend room's seats: an empty one is a plain ring; an invited player who has not
      // come yet, an hourglass.
      {"UI/Room/Seat_empty", K::Frame, 0, 0x5a6680},
      {"UI/Room/Invited_hourglass", K::Currency, U'\u231B', 0xd9a21b},
      // Species (hexagons).
      {"Icon/Card/Icon_Spec_Demon", K::Species, U'\U0001F608', 0xb8302a},
      {"Icon/Card/Icon_Spec_Voodoo", K::Species, U'\U0001F3AD', 0x6b8f2a},
      {"Icon/Card/Icon_Spec_Beast", K::Species, U'\U0001F43A', 0x8a5a2b},
      {"Icon/Card/Icon_Spec_Troll", K::Species, U'\U0001F479', 0x2f8f5b},
      {"Icon/Card/Icon_Spec_Feline", K::Species, U'\U0001F431', 0xd98a2b},
      {"Icon/Card/Icon_Spec_Angel", K::Species, U'\U0001F47C', 0xd9c25a},
      {"Icon/Card/Icon_Spec_Dragon", K::Species, U'\U0001F409', 0xc2412f},
      {"Icon/Card/Icon_Spec_Dwarf", K::Species, U'\u2692', 0x8c6d4f},
      {"Icon/Card/Icon_Spec_Faceless", K::Species, U'\U0001F464', 0x5a4a8c},
      {"Icon/Card/Icon_Spec_Elf", K::Species, U'\U0001F33F', 0x3fa34d},
      {"Icon/Card/Icon_Spec_Human", K::Species, U'\U0001F3F0', 0x4a6fa8},
      {"Icon/Card/Icon_Spec_Homunculi", K::Species, U'\u2697', 0x2a8f8f},
      {"Icon/Card/Icon_Spec_Undead", K::Species, U'\U0001F480', 0x5c6670},
      // Classes (shields).
      {"Icon/Card/Icon_Spec_DemonHunter", K::Class, U'\U0001F441', 0x8f2a5c},
      {"Icon/Card/Icon_Spec_Rogue", K::Class, U'\U0001F5E1', 0x4f5a66},
      {"Icon/Card/Icon_Spec_Assassin", K::Class, U'\u263E', 0x3a3a6b},
      {"Icon/Card/Icon_Spec_Templar", K::Class, U'\u2720', 0xc29a2f},
      {"Icon/Card/Icon_Spec_Ranger", K::Class, U'\U0001F3F9', 0x4d8a3a},
      {"Icon/Card/Icon_Spec_Mage", K::Class, U'\U0001F52E', 0x3a5cc2},
      {"Icon/Card/Icon_Spec_Berserker", K::Class, U'\u2694', 0xa83a2a},
      {"Icon/Card/Icon_Spec_Shaman", K::Class, U'\u26A1', 0x2a8fa8},
      {"Icon/Card/Icon_Spec_Warlock", K::Class, U'\U0001F4D6', 0x6b2a8f},
      {"Icon/Card/Icon_Spec_Guardian", K::Class, U'\U0001F6E1', 0x6f7f8f},
      // Items (tiles rimmed in their tier's colour).
      {"Icon/Items/Icon_Item_1001", K::Item, U'\U0001F52A', 0},
      {"Icon/Items/Icon_Item_1002", K::Item, U'\u270A', 0},
      {"Icon/Items/Icon_Item_1003", K::Item, U'\u26E8', 0},
      {"Icon/Items/Icon_Item_1004", K::Item, U'\U0001F458', 0},
      {"Icon/Items/Icon_Item_1005", K::Item, U'\U0001F397', 0},
      {"Icon/Items/Icon_Item_1006", K::Item, U'\U0001F48D', 0},
      {"Icon/Items/Icon_Item_1007", K::Item, U'\U0001F4FF', 0},
      {"Icon/Items/Icon_Item_1008", K::Item, U'\U0001F537', 0},
      {"Icon/Items/Icon_Item_1009", K::Item, U'\U0001F43E', 0},
      {"Icon/Items/Icon_Item_1010", K::Item, U'\U0001F6E1', 0},
      {"Icon/Items/Icon_Item_1011", K::Item, U'\U0001F311', 0},
      {"Icon/Items/Icon_Item_1012", K::Item, U'\U0001F451', 0},
      {"Icon/Items/Icon_Item_2001", K::Item, U'\U0001F5E1', 0},
      {"Icon/Items/Icon_Item_2002", K::Item, U'\u26A1', 0},
      {"Icon/Items/Icon_Item_2003", K::Item, U'\u26D3', 0},
      {"Icon/Items/Icon_Item_2004", K::Item, U'\u26D1', 0},
      {"Icon/Items/Icon_Item_2005", K::Item, U'\u2764', 0},
      {"Icon/Items/Icon_Item_2006", K::Item, U'\U0001F3AD', 0},
      {"Icon/Items/Icon_Item_2007", K::Item, U'\u2739', 0},
      {"Icon/Items/Icon_Item_3001", K::Item, U'\u2604', 0},
      {"Icon/Items/Icon_Item_3002", K::Item, U'\u26CF', 0},
      {"Icon/Items/Icon_Item_3003", K::Item, U'\u2726', 0},
      {"Icon/Items/Icon_Item_3004", K::Item, U'\u263E', 0},
      {"Icon/Items/Icon_Item_3005", K::Item, U'\u272A', 0},
      {"Icon/Items/Icon_Item_3006", K::Item, U'\u271A', 0},
      {"Icon/Items/Icon_Item_4001", K::Item, U'\u25C9', 0},
      {"Icon/Items/Icon_Item_4002", K::Item, U'\u267B', 0},
      {"Icon/Items/Icon_Item_4003", K::Item, U'\U0001F300', 0},
      {"Icon/Items/Icon_Item_4004", K::Item, U'\u269C', 0},
      {"Icon/Items/Icon_Item_4005", K::Item, U'\u2665', 0},
      {"Icon/Items/Icon_Item_4006", K::Item, U'\u2600', 0},
      {"Icon/Items/Icon_Item_901", K::Item, U'\u263C', 0},
      {"Icon/Items/*", K::Item, U'\u2756', 0},
      // Skills (dark discs; a debuff's in purple with its skill's glyph).
      {"Icon/skill/Icon_Skill_AngelSelfHeal", K::Skill, U'\u271A', 0x3fbf6a},
      {"Icon/skill/Icon_Skill_ArcaneAura", K::Skill, U'\u2735', 0x5c8cff},
      {"Icon/skill/Icon_Skill_Assassinate*", K::Skill, U'\U0001F3AF', 0},
      {"Icon/skill/Icon_Skill_BeastWildPower", K::Skill, U'\U0001F43E', 0xd98a2b},
      {"Icon/skill/Icon_Skill_BerserkerFrenzy", K::Skill, U'\U0001F4A2', 0xd9402b},
      {"Icon/skill/Icon_Skill_BerserkersCall", K::Skill, U'\U0001F4E2', 0xd9402b},
      {"Icon/skill/Icon_Skill_BladeFury", K::Skill, U'\U0001F300', 0xd96b2b},
      {"Icon/skill/Icon_Skill_Bloodlust", K::Skill, U'\U0001F4A7', 0xc2202f},
      {"Icon/skill/Icon_Skill_BurrowStrike*", K::Skill, U'\u26F0', 0},
      {"Icon/skill/Icon_Skill_CallDown*", K::Skill, U'\U0001F680', 0},
      {"Icon/skill/Icon_Skill_ChainFrost*", K::Skill, U'\u2744', 0},
      {"Icon/skill/Icon_Skill_ChaosBolt*", K::Skill, U'\u2604', 0},
      {"Icon/skill/Icon_Skill_ChemicalRage", K::Skill, U'\u2697', 0x6bc22f},
      {"Icon/skill/Icon_Skill_CorrosiveHaze", K::Skill, U'\u2623', 0x8fa82a},
      {"Icon/skill/Icon_Skill_Doom", K::Skill, U'\U0001F525', 0xc2412f},
      {"Icon/skill/Icon_Skill_ElfEvasion", K::Skill, U'\U0001F343', 0x3fa34d},
      {"Icon/skill/Icon_Skill_FacelessNaturalResist", K::Skill, U'\u262F', 0x7a6bc2},
      {"Icon/skill/Icon_Skill_FelineScaleArmor", K::Skill, U'\U0001F41F', 0xd98a2b},
      {"Icon/skill/Icon_Skill_Fervor", K::Skill, U'\u2668', 0xe05a2b},
      {"Icon/skill/Icon_Skill_GachaWinner", K::Skill, U'\U0001F3B2', 0xe8b030},
      {"Icon/skill/Icon_Skill_GhostShip*", K::Skill, U'\u2693', 0},
      {"Icon/skill/Icon_Skill_GuardianFortifiedArmor", K::Skill, U'\U0001F6E1', 0x8f9fb0},
      {"Icon/skill/Icon_Skill_HeatSeekingMissile*", K::Skill, U'\U0001F680', 0xd96b2b},
      {"Icon/skill/Icon_Skill_Hex", K::Skill, U'\U0001F438', 0x4fbf4f},
      {"Icon/skill/Icon_Skill_HomunculiSpellShield", K::Skill, U'\u269B', 0x2abfbf},
      {"Icon/skill/Icon_Skill_HumanLivingArmor", K::Skill, U'\u26E8', 0x5c8cd9},
      {"Icon/skill/Icon_Skill_Illuminate", K::Skill, U'\u2600', 0xf0d040},
      {"Icon/skill/Icon_Skill_IllusoryOrb", K::Skill, U'\u25C9', 0x8f6bff},
      {"Icon/skill/Icon_Skill_ItemCleave", K::Skill, U'\u26CF', 0xbfbfbf},
      {"Icon/skill/Icon_Skill_ItemDaggerJump", K::Skill, U'\u2726', 0xbfbfbf},
      {"Icon/skill/Icon_Skill_ItemElectricityBolt", K::Skill, U'\u26A1', 0xbfbfbf},
      {"Icon/skill/Icon_Skill_ItemMute", K::Skill, U'\U0001F507', 0xbfbfbf},
      {"Icon/skill/Icon_Skill_ItemOrbAura", K::Skill, U'\u2600', 0xbfbfbf},
      {"Icon/skill/Icon_Skill_ItemRefresh", K::Skill, U'\u267B', 0xbfbfbf},
      {"Icon/skill/Icon_Skill_LagunaBlade", K::Skill, U'\u26A1', 0x5c8cff},
      {"Icon/skill/Icon_Skill_MageMagicVulnerable", K::Skill, U'\U0001F52E', 0x5c6bff},
      {"Icon/skill/Icon_Skill_ManaBreak", K::Skill, U'\U0001F4A5', 0x4f8fff},
      {"Icon/skill/Icon_Skill_Marksmanship", K::Skill, U'\U0001F3F9', 0x6bc24f},
      {"Icon/skill/Icon_Skill_MidnightPulse", K::Skill, U'\U0001F311', 0x6b4fbf},
      {"Icon/skill/Icon_Skill_MoonGlaive", K::Skill, U'\u263D', 0xbfd9ff},
      {"Icon/skill/Icon_Skill_PlagueWard", K::Skill, U'\U0001F40D', 0x6bbf2f},
      {"Icon/skill/Icon_Skill_PlasmaField*", K::Skill, U'\u25CE', 0},
      {"Icon/skill/Icon_Skill_PowerShot", K::Skill, U'\u27B6', 0x8fd94f},
      {"Icon/skill/Icon_Skill_RangerTalent", K::Skill, U'\U0001F3AF', 0x6bc24f},
      {"Icon/skill/Icon_Skill_Ravage*", K::Skill, U'\U0001F419', 0},
      {"Icon/skill/Icon_Skill_Refraction", K::Skill, U'\U0001F48E', 0xbf6bff},
      {"Icon/skill/Icon_Skill_RemoteMines", K::Skill, U'\U0001F4A3', 0xd9a22b},
      {"Icon/skill/Icon_Skill_RequiemOfSouls*", K::Skill, U'\U0001F47B', 0},
      {"Icon/skill/Icon_Skill_ScreamOfPain", K::Skill, U'\U0001F631', 0xd92b5c},
      {"Icon/skill/Icon_Skill_ShamanHex", K::Skill, U'\U0001F414', 0x4fbfa8},
      {"Icon/skill/Icon_Skill_ShurikenToss*", K::Skill, U'\u2734', 0},
      {"Icon/skill/Icon_Skill_SmokeScreen", K::Skill, U'\u2601', 0x9fa8b0},
      {"Icon/skill/Icon_Skill_StaticStorm", K::Skill, U'\u2608', 0x4fa8ff},
      {"Icon/skill/Icon_Skill_StoneGaze*", K::Skill, U'\U0001F440', 0},
      {"Icon/skill/Icon_Skill_TemplarHolyProtect", K::Skill, U'\u2720', 0xe8c24f},
      {"Icon/skill/Icon_Skill_Toss", K::Skill, U'\u270B', 0xa88f6b},
      {"Icon/skill/Icon_Skill_UndeadHorror", K::Skill, U'\U0001F480', 0x8f9fa8},
      {"Icon/skill/Icon_Skill_ViperStrike", K::Skill, U'\U0001F40D', 0x4fd96b},
      {"Icon/skill/Icon_Skill_VoodooDisarm", K::Skill, U'\U0001F3AD', 0x8fbf2f},
      {"Icon/skill/Icon_Skill_WalrusPunch*", K::Skill, U'\u270A', 0},
      {"Icon/skill/Icon_Skill_WaveForm", K::Skill, U'\U0001F30A', 0x2f8fe0},
      {"Icon/skill/Icon_Skill_WhirlingDeath", K::Skill, U'\u2743', 0xd9d9d9},
      {"Icon/skill/Icon_Skill_WildAxes*", K::Skill, U'\u2692', 0},
      {"Icon/skill/*", K::Skill, U'\u2728', 0},
      // Units: their species' glyph, their quality's rim (the glyph here is for a unit of none).
      {"Icon/Unit/*", K::Unit, U'\u265F', 0},
      // Leagues (banners: wood, stone, bronze, silver, gold, platinum, diamond, legend), their
      // frames (rings) and the avatars (portraits).
      {"Icon/League/Icon_League_1", K::League, U'\u2659', 0x8a5a2b},
      {"Icon/League/Icon_League_2", K::League, U'\u2658', 0x7f8790},
      {"Icon/League/Icon_League_3", K::League, U'\u2657', 0xb0703a},
      {"Icon/League/Icon_League_4", K::League, U'\u2656', 0xa8b4c2},
      {"Icon/League/Icon_League_5", K::League, U'\u2655', 0xe0b02f},
      {"Icon/League/Icon_League_6", K::League, U'\u2654', 0x4fc2b0},
      {"Icon/League/Icon_League_7", K::League, U'\u265B', 0x4fb8ff},
      {"Icon/League/Icon_League_8", K::League, U'\u265A', 0xa84fe0},
      {"Icon/League/*", K::League, U'\u2691', 0},
      {"Icon/Frame/*", K::Frame, 0, 0},
      {"Icon/Avatar/*", K::Avatar, 0, 0},
      // The screens' signs. The home tabs, each in a colour of its own, and the settings gear.
      {"UI/Home/Tab_Gauntlet_swords", K::Sign, U'\U0001F3DF', 0xf08a5d},
      {"UI/Home/Tab_Units_cards", K::Sign, U'\u265E', 0x7fb2ff},
      {"UI/Home/Tab_Battle_star", K::Sign, U'\u2694', 0xf2c14e},
      {"UI/Home/Tab_Social_people", K::Sign, U'\U0001F465', 0x6cd08a},
      {"UI/Home/Tab_Events_mail", K::Sign, U'\U0001F4F0', 0xd09af2},
      {"UI/Home/Settings_gear", K::Sign, U'\u2699', 0xdfe4ec},
      // Count bubbles: grey with nobody online, green with friends online.
      {"UI/Home/FriendBadge_none", K::Sign, 0, 0x7a828e},
      {"UI/Home/FriendBadge_online_people", K::Sign, 0, 0x34b25e},
      // Envelopes: bright while unread, grey once read; a gift while a reward waits, a tick once
      // it is collected.
      {"UI/Mail/Mail_NoReward", K::Sign, U'\u2709', 0xffd866},
      {"UI/Mail/Mail_NoReward_Read", K::Sign, U'\u2709', 0x8e96a3},
      {"UI/Mail/Mail_Reward", K::Sign, U'\u2709', 0xffd866, U'\U0001F381', 0xf06aa8},
      {"UI/Mail/Mail_Reward_Read", K::Sign, U'\u2709', 0x8e96a3, U'\U0001F381', 0xf06aa8},
      {"UI/Mail/Mail_Reward_Collected", K::Sign, U'\u2709', 0x8e96a3, U'\u2714', 0x59d94d},
      // The gauntlet: a champion's mastery stars in bronze, silver and gold, the mark beside a
      // mastery bar that ends at two or three stars, chosen or not, locked, resting.
      {"UI/Gauntlet/Star_1_star", K::Sign, U'\u2605', 0xd0905a},
      {"UI/Gauntlet/Star_2_star", K::Sign, U'\u2605', 0xd4dbe4},
      {"UI/Gauntlet/Star_3_star", K::Sign, U'\u2605', 0xf5c542},
      {"UI/Gauntlet/BarStar_two_star", K::Sign, U'\u2605', 0xd4dbe4, U'2', 0x4a6fa8},
      {"UI/Gauntlet/BarStar_three_star", K::Sign, U'\u2605', 0xf5c542, U'3', 0xc0702a},
      {"UI/Gauntlet/Chosen_check", K::Sign, U'\u2714', 0x59d94d},
      {"UI/Gauntlet/NotChosen_cross", K::Sign, U'\u2716', 0x9aa0a6},
      {"UI/Gauntlet/Lock_lock", K::Sign, U'\U0001F512', 0xe0c27a},
      {"UI/Gauntlet/Resting_moon", K::Sign, U'\U0001F4A4', 0x9ab8ff},
      // A player row's presence: offline (a moon), online (a green light), refused.
      {"UI/Social/Offline_moon", K::Sign, U'\U0001F319', 0x8e96a3},
      {"UI/Social/Online_tick", K::Sign, U'\u25CF', 0x4cd964},
      {"UI/Social/Refused_cross", K::Sign, U'\u2716', 0xd9534f},
      // The end of a match: the defeat's broken heart, the victory's crown.
      {"UI/Battle/Emblem_Defeat", K::Sign, U'\U0001F494', 0xf2f2f2},
      {"UI/Battle/Emblem_Victory", K::Sign, U'\U0001F451', 0xfff2c0},
      // The battle HUD: the shop's lock (open grey, closed gold), the bag (closed, and open with a
      // cross that closes it) and the ranking's medals (gold, silver and bronze discs under the rank).
      {"UI/Battle/LockOpen", K::Sign, U'\U0001F513', 0xc9d0da},
      {"UI/Battle/LockClosed", K::Sign, U'\U0001F512', 0xf5b942},
      {"UI/Battle/BagClosed", K::Sign, U'\U0001F392', 0xd08a4c},
      {"UI/Battle/BagOpen", K::Sign, U'\U0001F392', 0xf0b070, U'\u2716', 0xd9534f},
      {"UI/Battle/Rank_1", K::Sign, 0, 0xffd23f},
      {"UI/Battle/Rank_2", K::Sign, 0, 0xcdd5e0},
      {"UI/Battle/Rank_3", K::Sign, 0, 0xd18a4e},
      // The profile's reward box.
      {"UI/Profile/RewardBox_gift", K::Sign, U'\U0001F381', 0xf06aa8},
  };
  return rows;
}

// Finds the row for a path, sets up a general look from it, and then lets the kind adjust colours,
// pips and glyph. A path that no row matches gives nullopt. Units and frames call it again for a
// species or a league to borrow that one's look; those kinds make no further call, so it goes one
// level deep.
std::optional<IconArt> IconArtFor(std::string_view path) {
  const IconArtRow* row = nullptr;
  for (const IconArtRow& r : IconArtTable())
    if (Matches(r.m_Pattern, path)) {
      row = &r;
      break;
    }
  if (!row) return std::nullopt;
  // Without a slash, find_last_of returns npos and adding 1 wraps to 0, so the whole path is the
  // name.
  const std::string name(path.substr(path.find_last_of('/') + 1));
  const std::uint32_t hash = NameHash(name);
  IconArt art;
  art.m_Kind = row->m_Kind;
  art.m_Shape = ShapeOf(row->m_Kind);
  art.m_Glyph = row->m_Glyph;
  // The hash picks one of 360 hues at fixed saturation and brightness, so uncoloured icons differ
  // but stay equally strong. Since 0 means "by name", a row cannot ask for pure black.
  art.m_Fill = row->m_Rgb != 0 ? Rgb(row->m_Rgb) : Hue(static_cast<float>(hash % 360) / 360.0f, 0.6f, 0.8f);
  // The general rim colour; species, classes and avatars keep it, while the other kinds set their
  // own below.
  art.m_Accent = Mix(art.m_Fill, plat::Color::White(), 0.45f);
  art.m_Mark = row->m_Mark;
  art.m_MarkColor = Rgb(row->m_MarkRgb);
  switch (row->m_Kind) {
    case IconKind::Currency:
      art.m_Accent = Mix(art.m_Fill, {1, 0.95f, 0.75f, 1}, 0.6f);
      break;
    case IconKind::Item: {
      // Clamped because it picks an entry of kQuality. Tier 0 takes the grey entry 0 and tiers 1
      // to 4 take entries 2 to 5, so entry 1 is not used by items.
      const int tier = std::clamp(ItemTier(name), 0, 4);
      art.m_Pips = tier;
      art.m_Accent = Rgb(kQuality[tier == 0 ? 0 : tier + 1]);
      // Replaces the fill from the row or the name: every item tile has the same dark face, and
      // only rim, pips and glyph tell items apart.
      art.m_Fill = {0.16f, 0.18f, 0.24f, 1};
      break;
    }
    case IconKind::Skill:
      // Tested first, so a debuff that shares a starred row with its skill keeps the glyph but
      // gets the purple rim, even where the row has a colour.
      if (name.find("Debuff") != std::string::npos) art.m_Accent = Rgb(kDebuff);
      else if (row->m_Rgb == 0) art.m_Accent = Mix(art.m_Fill, plat::Color::White(), 0.2f);
      else art.m_Accent = art.m_Fill;
      // Follows the accent, which must be settled first: 28% accent and 72% near black.
      art.m_Fill = Mix(art.m_Accent, {0.08f, 0.08f, 0.14f, 1}, 0.72f);
      break;
    case IconKind::Unit: {
      static std::map<std::string, UnitFacts> facts;  // read once the tables are there
      // An empty result is not kept as final. Until the tables can be read, each unit icon tries
      // again, and the first successful read then serves all later calls.
      if (facts.empty()) facts = ReadUnitFacts();
      const auto it = facts.find(name);
      // A unit that the tables do not know counts as quality 0 and gets the grey rim; the clamp
      // keeps the index inside kQuality.
      const int quality = it != facts.end() ? std::clamp(it->second.m_Quality, 0, 5) : 0;
      art.m_Accent = Rgb(kQuality[quality]);
      art.m_Pips = 0;
      // These bounds match the 13 entries of kSpeciesIcon. Any other species leaves the glyph of
      // the unit row and the hue from the name.
      if (it != facts.end() && it->second.m_Species >= 100 && it->second.m_Species < 113)
        if (const auto species = IconArtFor(std::string("Icon/Card/") + kSpeciesIcon[it->second.m_Species - 100])) {
          art.m_Glyph = species->m_Glyph;
          // Three quarters the species' colour and one quarter a hue from the unit's own name, so
          // units of one species look related but not identical.
          art.m_Fill = Mix(species->m_Fill, Hue(static_cast<float>(hash % 360) / 360.0f, 0.5f, 0.7f), 0.25f);
        }
      break;
    }
    case IconKind::League: {
      // Reads the last character: "Icon_League_7" gives 7. Other endings fall outside 1 to 8 and
      // get no pips.
      const int level = name.empty() ? 0 : name.back() - '0';
      art.m_Pips = level >= 1 && level <= 8 ? level : 0;
      art.m_Accent = Mix(art.m_Fill, plat::Color::White(), 0.5f);
      break;
    }
    case IconKind::Frame: {
      // A league's frame takes its league's colour; "-S" is the small one of the same frame.
      std::string base = name;
      // Drops the ending so that the digit is last again: "..._3-S" becomes "..._3". The length
      // test keeps at least one character.
      if (base.size() > 2 && base.compare(base.size() - 2, 2, "-S") == 0) base.resize(base.size() - 2);
      const int level = base.empty() ? 0 : base.back() - '0';
      // A frame that does not end in 1 to 8 keeps its own colour: "Seat_empty" ends in 'y', which
      // gives 73.
      if (level >= 1 && level <= 8)
        if (const auto league = IconArtFor("Icon/League/Icon_League_" + std::to_string(level))) {
          art.m_Fill = league->m_Fill;
          art.m_Pips = level;
        }
      art.m_Accent = Mix(art.m_Fill, plat::Color::White(), 0.5f);
      break;
    }
    case IconKind::Sign:
      // Rim and face share one colour, which shows on the signs without a glyph, as they are drawn
      // as a plain disc.
      art.m_Accent = art.m_Fill;
      break;
    case IconKind::Avatar:
    case IconKind::Species:
    case IconKind::Class:
      break;
  }
  return art;
}

namespace {
// Stamps a glyph of the symbol fonts, scaled to fit `box` pixels and centred at (cx, cy), in
// `ink` over a dark outline `spread` pixels wide (and one more below, as a shadow); a drawn mark
// where no font has it.
void StampGlyph(std::vector<plat::Color>& px, int size, char32_t glyph, float box, float cx, float cy, plat::Color ink, int spread) {
  const auto at = [&](int x, int y) -> plat::Color& { return px[static_cast<std::size_t>(y) * size + x]; };
  plat::GlyphBitmap g = plat::RasterizeSymbol(static_cast<std::uint32_t>(glyph), static_cast<int>(box));
  // An empty bitmap means that no font had the glyph. The fallback has no outline and returns
  // before the scaling below, which would divide by a size of 0.
  if (g.m_Width <= 0) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Maps the box to -0.9..0.9 around the centre. The marks reach about 0.45, so they fill
        // half of the box.
        const float fx = ((static_cast<float>(x) + 0.5f) - cx) / box * 2 * 0.9f;
        const float fy = ((static_cast<float>(y) + 0.5f) - cy) / box * 2 * 0.9f;
        at(x, y) = Over(at(x, y), ink, FallbackMark(glyph, fx, fy));
      }
    return;
  }
  // Fits the longer side to the box and keeps the proportions: a 40 by 20 bitmap in a box of 62
  // has k = 1.55 and is drawn 62 by 31.
  const float k = box / static_cast<float>(std::max(g.m_Width, g.m_Height));
  const float gw = static_cast<float>(g.m_Width) * k, gh = static_cast<float>(g.m_Height) * k;
  const float left = cx - gw / 2, top = cy - gh / 2;
  const auto sample = [&](float fx, float fy) -> float {  // bilinear coverage of the scaled glyph
    // Goes back from picture to bitmap coordinates. The 0.5 is there because bitmap values sit at
    // pixel centres; without it the glyph would shift by half a bitmap pixel.
    const float gx = (fx - left) / k - 0.5f, gy = (fy - top) / k - 0.5f;
    const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
    const float ax = gx - static_cast<float>(ix), ay = gy - static_cast<float>(iy);
    const auto cov = [&](int x, int y) -> float {
      // Outside the bitmap the coverage is 0, so the glyph's border blends out instead of smearing
      // its last row or column.
      if (x < 0 || y < 0 || x >= g.m_Width || y >= g.m_Height) return 0;
      return static_cast<float>(g.m_Coverage[static_cast<std::size_t>(y) * g.m_Width + x]) / 255.0f;
    };
    return (cov(ix, iy) * (1 - ax) + cov(ix + 1, iy) * ax) * (1 - ay) + (cov(ix, iy + 1) * (1 - ax) + cov(ix + 1, iy + 1) * ax) * ay;
  };
  // Worked out for the whole picture first, because the outline of a pixel needs the coverage of
  // its neighbours.
  std::vector<float> cov(px.size());
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) cov[static_cast<std::size_t>(y) * size + x] = sample(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
  const auto c = [&](int x, int y) { return x < 0 || y < 0 || x >= size || y >= size ? 0.0f : cov[static_cast<std::size_t>(y) * size + x]; };
  std::vector<float> outline(px.size(), 0.0f);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float o = 0;
      // Takes the strongest coverage in a window around the pixel, which thickens the glyph. The
      // extra step to spread + 1 looks one row further up, so the dark edge reaches one row
      // further down. Spread 1 reads 3 by 4 pixels; spread 16, as for a sign of size 512, reads 33
      // by 34, so the cost grows with the square of the spread.
      for (int dy = -spread; dy <= spread + 1; ++dy)
        for (int dx = -spread; dx <= spread; ++dx) o = std::max(o, c(x + dx, y - dy));
      outline[static_cast<std::size_t>(y) * size + x] = o;
    }
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The dark layer goes first and the ink over it; the other way round the outline would
      // darken the glyph itself, as it covers the same pixels.
      at(x, y) = Over(at(x, y), {0, 0, 0, 0.55f}, outline[static_cast<std::size_t>(y) * size + x]);
      at(x, y) = Over(at(x, y), ink, c(x, y));
    }
}
}  // namespace

// Paints in layers on a pixel buffer: the badge with shadow, rim and face, then the pips, then the
// glyph, with a sign's corner mark last. Each layer is blended over the earlier ones, so their
// order decides what stays visible.
std::shared_ptr<plat::PixelTexture> DrawIconArt(const IconArt& art, const std::string& name, int size) {
  // The lower limit also keeps the division by size - 1 below away from zero.
  size = std::clamp(size, 8, 512);
  auto tex = std::make_shared<plat::PixelTexture>(name, size, size, plat::Color::Clear());
  std::vector<plat::Color> px(static_cast<std::size_t>(size) * size, plat::Color::Clear());  // rows top-down
  const auto at = [&](int x, int y) -> plat::Color& { return px[static_cast<std::size_t>(y) * size + x]; };
  const float rim = 0.11f;
  const bool ring = art.m_Shape == BadgeShape::Ring;
  // A sign with no glyph is not bare: it gets the full badge as a disc, as the count bubbles and
  // the ranking medals do.
  const bool bare = art.m_Shape == BadgeShape::Bare && art.m_Glyph != 0;  // a sign's glyph stands alone
  const float n = static_cast<float>(size);
  if (!bare)
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // 0 in the top row and 1 in the bottom row; it drives the light-to-dark fall of rim and
        // face.
        const float t = static_cast<float>(y) / static_cast<float>(size - 1);
        // A soft shadow below and right, the rim, and the face with a light from above.
        plat::Color c = Over(plat::Color::Clear(), {0, 0, 0, 0.35f}, Coverage(art.m_Shape, x, y, size, 0, 0.03f, 0.06f));
        const float outer = Coverage(art.m_Shape, x, y, size, 0);
        const plat::Color rimColour = Mix(Scale(art.m_Accent, 1.1f), Scale(art.m_Accent, 0.55f), t);
        // The rim colour fills the whole shape. The face, drawn smaller by the rim width, then
        // covers the middle, and what is left around it is the rim.
        c = Over(c, rimColour, outer);
        // A ring has no face, so its centre stays see-through but for the shadow.
        if (!ring) {
          const float inner = Coverage(art.m_Shape, x, y, size, rim);
          const plat::Color face = Mix(Scale(art.m_Fill, 1.25f), Scale(art.m_Fill, 0.7f), t);
          c = Over(c, face, inner);
          // A gloss on the upper half.
          const float gloss = Coverage(art.m_Shape, x, y, size, rim + 0.05f) * (t < 0.42f ? 0.18f * (1 - t / 0.42f) : 0);
          // The gloss is strongest at the top and fades out: 0.18 at t = 0, 0.09 at t = 0.21 and
          // nothing from 0.42 on.
          c = Over(c, plat::Color::White(), gloss);
        }
        at(x, y) = c;
      }
  // Pips along the bottom (a league's level, an item's tier).
  if (art.m_Pips > 0) {
    // Sizes follow the picture: at 100 pixels a pip has a radius of 4.5 and its neighbour is 11.7
    // away.
    const float r = n * 0.045f, gap = r * 2.6f;
    const float y0 = n * (ring ? 0.5f : 0.80f);
    for (int i = 0; i < art.m_Pips; ++i) {
      // In a row the pips are centred: three at size 100 lie at 38.3, 50 and 61.7. On a ring each
      // step of 0.785 is an eighth of a turn, clockwise from the top, so eight pips go once round.
      // The factor 0.43 is the middle of the band, half of the mean of 0.76 and 0.96.
      const float cx = ring ? n * 0.5f + std::sin(static_cast<float>(i) * 0.785f) * n * 0.43f
                            : n * 0.5f + (static_cast<float>(i) - static_cast<float>(art.m_Pips - 1) / 2) * gap;
      const float cy = ring ? n * 0.5f - std::cos(static_cast<float>(i) * 0.785f) * n * 0.43f : y0;
      // Visits only the square around the pip, cut to the picture, since a pip near the edge could
      // reach outside the buffer.
      for (int y = std::max(0, static_cast<int>(cy - r - 1)); y < std::min(size, static_cast<int>(cy + r + 2)); ++y)
        for (int x = std::max(0, static_cast<int>(cx - r - 1)); x < std::min(size, static_cast<int>(cx + r + 2)); ++x) {
          const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
          // Full up to half a pixel inside the radius and gone half a pixel outside it, which
          // gives a smooth edge without extra samples.
          at(x, y) = Over(at(x, y), {1, 0.95f, 0.7f, 1}, std::clamp(r + 0.5f - d, 0.0f, 1.0f));
        }
    }
  }
  if (bare) {
    // A sign: its glyph large in its own colour, a light-to-shade fall over a dark outline, and
    // its corner mark when it has one.
    const float box = n * (art.m_Mark != 0 ? 0.80f : 0.86f);
    // With a mark the glyph is smaller and moves up and left, to leave the lower right corner to
    // the disc.
    const float cx = n * (art.m_Mark != 0 ? 0.46f : 0.5f), cy = n * (art.m_Mark != 0 ? 0.46f : 0.5f);
    // The outline grows with the picture, 8 pixels at size 256, and never falls below one.
    StampGlyph(px, size, art.m_Glyph, box, cx, cy, art.m_Fill, std::max(1, size / 32));
    if (art.m_Mark != 0) {
      // The mark: white on a disc of its colour, rimmed dark, so it reads at a glance.
      const float mx = n * 0.75f, my = n * 0.75f, r = n * 0.24f;
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          const float d = std::hypot(static_cast<float>(x) + 0.5f - mx, static_cast<float>(y) + 0.5f - my);
          // This dark disc reaches to r + 1.5 and the coloured one over it to r - 0.5, so a dark
          // rim of about two pixels stays visible.
          at(x, y) = Over(at(x, y), {0.05f, 0.05f, 0.08f, 0.9f}, std::clamp(r + 1.5f - d, 0.0f, 1.0f));
          // The shading runs over the height of the disc, not of the whole picture, so the small
          // mark shows the full fall from light to dark.
          const float t = std::clamp((static_cast<float>(y) - (my - r)) / (2 * r), 0.0f, 1.0f);
          at(x, y) = Over(at(x, y), Mix(Scale(art.m_MarkColor, 1.2f), Scale(art.m_MarkColor, 0.8f), t), std::clamp(r - 0.5f - d, 0.0f, 1.0f));
        }
      // Spread 0 leaves no outline at the sides, only the shadow row below; the coloured disc
      // already sets the white mark off.
      StampGlyph(px, size, art.m_Mark, r * 1.3f, mx, my, plat::Color::White(), 0);
    }
  } else if (art.m_Glyph != 0) {
    // The glyph, white on bright badges and in the accent on dark ones, with a dark outline.
    const bool dark = art.m_Kind == IconKind::Item || art.m_Kind == IconKind::Skill;
    // Items and skills have a dark face, so their glyph takes the rim's colour, lightened by 35%;
    // this also carries the tier or debuff colour into the glyph.
    const plat::Color ink = dark ? Mix(art.m_Accent, plat::Color::White(), 0.35f) : plat::Color{1, 1, 1, 1};
    // Big enough to read when a card row shows the badge at a third of its size.
    const float box = n * (art.m_Kind == IconKind::Item && art.m_Pips > 0 ? 0.52f
                           : art.m_Shape == BadgeShape::Banner            ? 0.50f
                                                                          : 0.62f);
    // Negative is up, as rows run downwards here. An item with pips needs room for them at 0.80 of
    // the height, and the banner's notch takes away its lower middle.
    const float cyShift = (art.m_Kind == IconKind::Item && art.m_Pips > 0) ? -0.05f
                          : art.m_Shape == BadgeShape::Banner                  ? -0.09f
                          : art.m_Kind == IconKind::Class                      ? -0.03f
                                                                               : 0.0f;
    StampGlyph(px, size, art.m_Glyph, box, n / 2, n / 2 + cyShift * n, ink, 1);
  }
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) tex->SetPixel(x, size - 1 - y, at(x, y));
  return tex;
}

// Reads the number at the end of a name: "Icon_Avatar_12" gives 12. A name without a final number
// gives 0, and so does an empty one or one made only of digits.
int AvatarIndexOf(std::string_view name) {
  const std::size_t digits = name.find_last_not_of("0123456789");
  // The last test counts the character before the digits too, so at most five digits pass and stoi
  // cannot overflow.
  if (digits == std::string_view::npos || digits + 1 >= name.size() || name.size() - digits > 6) return 0;
  return std::stoi(std::string(name.substr(digits + 1)));
}

std::shared_ptr<plat::PixelTexture> DrawAvatarPortrait(int index, int size) {
  // A face from the animals, on a background whose hue steps by the golden ratio, so neighbours
  // never look alike; past the list the faces come round again in new colours.
  static constexpr char32_t kFaces[] = {U'\U0001F431', U'\U0001F436', U'\U0001F43C', U'\U0001F438', U'\U0001F435',
                                        U'\U0001F42F', U'\U0001F430', U'\U0001F43B', U'\U0001F428', U'\U0001F437',
                                        U'\U0001F42E', U'\U0001F427', U'\U0001F432', U'\U0001F42D'};
  constexpr int kCount = static_cast<int>(std::size(kFaces));
  // Portraits count from 1; 0 and negative numbers are drawn as portrait 1, which also keeps the
  // remainder below from being negative.
  const int i = std::max(index, 1) - 1;
  IconArt art;
  art.m_Kind = IconKind::Avatar;
  art.m_Shape = BadgeShape::Portrait;
  art.m_Glyph = kFaces[i % kCount];
  // Hue drops the whole turns. Index 1 has hue 0.57; index 15 is the first to repeat a face, and
  // its hue of about 0.22 sets it apart.
  art.m_Fill = Hue(0.57f + static_cast<float>(i) * 0.618034f, 0.55f, 0.85f);
  art.m_Accent = Mix(art.m_Fill, {1, 0.97f, 0.9f, 1}, 0.7f);
  // The texture name carries the index as given, even where the drawing was moved up to portrait
  // 1.
  return DrawIconArt(art, "Icon_Avatar_" + std::to_string(index), size);
}
