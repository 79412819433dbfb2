// Stand-in art until the game's own pictures exist: every icon path the tables name (and the
// currencies the home screen shows) gets a badge whose shape says its kind (a coin for a
// currency, a hexagon for a species, a shield for a class, a framed tile for an item, a dark
// disc for a skill, a banner for a league, a ring for a league frame, a portrait for a unit or
// an avatar) and whose glyph and colour say which one it is. The screens' own signs (the home
// tabs, the gear, the envelopes, the gauntlet's marks) are bare glyphs in their colour, with a
// small second glyph in the corner where a state needs telling (a gift, a tick, a number). The glyphs come from the system's
// symbol fonts (Symbola, then DejaVu Sans); where neither has one, a drawn mark stands in.
// The choice per name is one table (`IconArtTable`), so real art can replace it name by name.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace plat {
class PixelTexture;
}

enum class IconKind { Currency, Species, Class, Item, Skill, Unit, League, Frame, Avatar, Sign };
// `Bare`: no badge, the glyph alone (a sign without a glyph is a round count bubble).
enum class BadgeShape { Coin, Hexagon, Shield, Tile, Disc, Banner, Ring, Portrait, Bare };

const char* IconKindName(IconKind kind);
BadgeShape ShapeOf(IconKind kind);

// One row of the table: a path, or a path prefix when it ends in '*'; the first row that matches
// wins. `m_Rgb` 0 means "by the name" (a stable hue) or, for units and items, by their quality.
// `m_Mark` is the corner glyph of a sign, in `m_MarkRgb`.
struct IconArtRow {
  const char* m_Pattern;
  IconKind m_Kind;
  char32_t m_Glyph;
  std::uint32_t m_Rgb;
  char32_t m_Mark = 0;
  std::uint32_t m_MarkRgb = 0;
};
const std::vector<IconArtRow>& IconArtTable();

// What one icon path is drawn as.
struct IconArt {
  IconKind m_Kind = IconKind::Item;
  BadgeShape m_Shape = BadgeShape::Tile;
  char32_t m_Glyph = 0;
  plat::Color m_Fill;     // the badge
  plat::Color m_Accent;   // its rim (a quality or tier colour where there is one)
  int m_Pips = 0;         // small marks along the rim: a league's level, an item's tier
  char32_t m_Mark = 0;    // a sign's corner glyph
  plat::Color m_MarkColor;
};
// The art of a path ("Icon/Card/Icon_Spec_Troll", "Icon/Currency/Candy", ...); none for a path
// the table does not know. Units take their species' glyph and their quality's rim, items their
// tier's, from the loaded tables when there are any.
std::optional<IconArt> IconArtFor(std::string_view path);

// The badge of the art, `size` pixels square, transparent around it.
std::shared_ptr<plat::PixelTexture> DrawIconArt(const IconArt& art, const std::string& name, int size = 64);
// The avatar portrait of an index (1-based; any index draws): the same picture wherever it shows.
std::shared_ptr<plat::PixelTexture> DrawAvatarPortrait(int index, int size = 64);
// The avatar index of an avatar icon name ("Icon_Avatar_7" is 7); 0 when it has none.
int AvatarIndexOf(std::string_view name);
