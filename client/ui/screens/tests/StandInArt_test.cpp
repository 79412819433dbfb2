// The stand-in art: every icon the tables name has a badge that tells its kind and itself apart,
// and the avatars are one portrait per index wherever they are drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include "client/ui/framework/StandInArt.h"
#include "client/ui/screens/StandInPictures.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Font.h"
#include "platform/ui/Raster.h"
#include "tests/host/QelTestData.h"

namespace {

class QelStandInArt : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Log::SetEchoToStderr(false);
    std::string error;
    ASSERT_TRUE(QelInstallTestData(m_Host, error)) << error;
  }
  void TearDown() override {
    ConfigLibInterface::Reset();
    plat::Log::SetEchoToStderr(true);
  }
  QelTestHost m_Host;
};

// Every icon path the tables name, with the kind it must be drawn as; the currencies too.
std::vector<std::pair<std::string, IconKind>> TableIcons() {
  std::vector<std::pair<std::string, IconKind>> out;
  for (const char* c : {"Candy", "Gems", "Trophy", "Gold", "Exp"}) out.emplace_back(std::string("Icon/Currency/") + c, IconKind::Currency);
  ConfigLibInterface& config = ConfigLibInterface::Instance();
  for (int spec = 0; spec < 256; ++spec)
    if (const TableSynergyData* row = config.GetTableSynergy().GetSynergyData(static_cast<eUnitSpec>(spec)))
      out.emplace_back("Icon/Card/" + row->Ref().m_Icon, spec >= 100 ? IconKind::Species : IconKind::Class);
  for (int id : config.GetAllItemIds())
    if (const TableItemData* row = config.GetItemData(id)) out.emplace_back("Icon/Items/" + row->Ref().m_Icon, IconKind::Item);
  for (const auto& [id, levels] : config.GetSkillIds())
    for (const auto& [lv, row] : levels) out.emplace_back("Icon/skill/" + row->Ref().IconName, IconKind::Skill);
  TableUnit& units = config.GetTableUnit();
  for (int id : units.GetUnitIdList())
    for (const TableUnit::TableUnitData* row : units.GetUnitData(id)) out.emplace_back("Icon/Unit/" + row->Ref().m_Icon, IconKind::Unit);
  for (const auto& [id, row] : config.GetTableAvatar().GetAvatarTable()) out.emplace_back("Icon/Avatar/" + row->Ref().m_Icon, IconKind::Avatar);
  for (const auto& [id, row] : config.GetTableLeague().GetleagueTable()) {
    out.emplace_back("Icon/League/" + row->Ref().m_Icon, IconKind::League);
    out.emplace_back("Icon/Frame/" + row->Ref().m_Frame, IconKind::Frame);
    out.emplace_back("Icon/Frame/" + row->Ref().m_Frame + "-S", IconKind::Frame);
  }
  return out;
}

int Rgb8(const plat::Color& c) {
  return (static_cast<int>(c.r * 255 + 0.5f) << 16) | (static_cast<int>(c.g * 255 + 0.5f) << 8) | static_cast<int>(c.b * 255 + 0.5f);
}

std::vector<bool> Silhouette(const plat::PixelTexture& t) {
  std::vector<bool> out;
  for (int y = 0; y < t.Height(); ++y)
    for (int x = 0; x < t.Width(); ++x) out.push_back(t.GetPixel(x, y).a > 0.5f);
  return out;
}

}  // namespace

TEST_F(QelStandInArt, EveryTableIconHasArtOfItsKindAndNoTwoKindsShareAnIcon) {
  const auto icons = TableIcons();
  ASSERT_GT(icons.size(), 100u);
  // What a player sees of an icon: its badge's shape, glyph and colours.
  std::map<std::tuple<BadgeShape, char32_t, int, int>, std::pair<IconKind, std::string>> seen;
  std::map<IconKind, std::map<char32_t, std::string>> glyphs;  // per kind whose members must differ
  const std::set<IconKind> oneGlyphEach = {IconKind::Currency, IconKind::Species, IconKind::Class, IconKind::League};
  for (const auto& [path, kind] : icons) {
    SCOPED_TRACE(path);
    const auto art = IconArtFor(path);
    ASSERT_TRUE(art.has_value());
    EXPECT_EQ(IconKindName(art->m_Kind), std::string(IconKindName(kind)));
    EXPECT_EQ(art->m_Shape, ShapeOf(kind));
    const auto key = std::make_tuple(art->m_Shape, art->m_Glyph, Rgb8(art->m_Fill), Rgb8(art->m_Accent));
    const auto [it, fresh] = seen.try_emplace(key, kind, path);
    if (!fresh) {
      EXPECT_EQ(it->second.first, kind) << path << " looks like " << it->second.second;
    }
    if (oneGlyphEach.count(kind)) {
      const auto [g, added] = glyphs[kind].try_emplace(art->m_Glyph, path);
      if (!added) {
        EXPECT_EQ(g->second, path) << "the same glyph as " << g->second;
      }
    }
  }
  // Items are told apart by their glyph alone (tiers only colour the rim).
  std::map<char32_t, std::string> items;
  for (const auto& [path, kind] : icons)
    if (kind == IconKind::Item && path != "Icon/Items/Icon_Item_901")
      if (const auto [it, fresh] = items.try_emplace(IconArtFor(path)->m_Glyph, path); !fresh) ADD_FAILURE() << path << " has the glyph of " << it->second;
  // With the symbol face installed, no glyph falls back to a drawn mark.
  if (std::filesystem::exists("/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf")) {
    for (const IconArtRow& row : IconArtTable()) {
      if (row.m_Glyph != 0) {
        EXPECT_TRUE(plat::HasSymbol(static_cast<std::uint32_t>(row.m_Glyph))) << row.m_Pattern;
      }
    }
  }
  // The home screen's own currency paths are the same coins.
  for (const auto& [home, icon] : {std::pair{"UI/Home/Candy_candy", "Icon/Currency/Candy"}, std::pair{"UI/Home/Trophy_trophy", "Icon/Currency/Trophy"}})
    EXPECT_EQ(DrawStandInPicture(home, 32)->Pixels(), DrawStandInPicture(icon, 32)->Pixels()) << home;
  // A name outside the table has none (its screen draws its own stand-in).
  EXPECT_FALSE(IconArtFor("UI/Battle/ExpDivide_2").has_value());
  EXPECT_FALSE(IconArtFor("Icon/Cards/Icon_Spec_Troll").has_value());
}

// The screens' signs the view templates name (tabs, gear, envelopes, the gauntlet's marks, a
// row's presence, the end splashes' emblems, the battle HUD's lock, bag and medals): each is a sign of the table, no two alike, every
// glyph in the symbol face.
TEST_F(QelStandInArt, EverySignTheTemplatesNameIsDrawnAndNoTwoLookAlike) {
  const char* data = std::getenv("QEL_DATA_DIR");
  ASSERT_NE(data, nullptr);
  std::set<std::string> names;
  const std::regex sign("\"(UI/(?:(?:Home|Gauntlet|Mail|Profile|Social)/[^\"]+|Battle/(?:Emblem_[^\"]+|Lock(?:Open|Closed)|Bag(?:Open|Closed)|Rank_[^\"]+)))\"");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(data) / "ui")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(text.begin(), text.end(), sign), end; m != end; ++m) names.insert((*m)[1].str());
  }
  names.erase("UI/Home/ShowcaseFx_frame");  // the showcase's glow ring, an effect's texture
  names.erase("UI/Home/Candy_candy");       // the currencies' coins (checked above)
  names.erase("UI/Home/Trophy_trophy");
  ASSERT_GE(names.size(), 32u);
  std::map<std::tuple<char32_t, char32_t, int>, std::string> looks;
  const bool symbola = std::filesystem::exists("/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto art = IconArtFor(name);
    ASSERT_TRUE(art.has_value());
    EXPECT_EQ(art->m_Kind, IconKind::Sign);
    const auto [it, fresh] = looks.try_emplace(std::make_tuple(art->m_Glyph, art->m_Mark, Rgb8(art->m_Fill)), name);
    EXPECT_TRUE(fresh) << "looks like " << it->second;
    if (symbola) {
      EXPECT_TRUE(art->m_Glyph == 0 || plat::HasSymbol(static_cast<std::uint32_t>(art->m_Glyph)));
      EXPECT_TRUE(art->m_Mark == 0 || plat::HasSymbol(static_cast<std::uint32_t>(art->m_Mark)));
    }
  }
  // An envelope tells its state by its colour and its mark alone: unread is bright, read grey,
  // a waiting reward wears a gift and a collected one a tick.
  const auto unread = DrawStandInPicture("UI/Mail/Mail_NoReward", 64), read = DrawStandInPicture("UI/Mail/Mail_NoReward_Read", 64);
  const auto reward = DrawStandInPicture("UI/Mail/Mail_Reward", 64), collected = DrawStandInPicture("UI/Mail/Mail_Reward_Collected", 64);
  const auto brightest = [](const plat::PixelTexture& t) {
    float most = 0;
    for (int y = 0; y < t.Height(); ++y)
      for (int x = 0; x < t.Width(); ++x) {
        const plat::Color c = t.GetPixel(x, y);
        most = std::max(most, (c.r + c.g + c.b) * c.a);
      }
    return most;
  };
  EXPECT_GT(brightest(*unread), brightest(*read) + 0.3f);
  // The mark sits in the lower right corner (texture rows run bottom-up): pink for the gift,
  // green for the tick, nothing on a plain envelope.
  const auto corner = [](const plat::PixelTexture& t) {
    plat::Color sum{0, 0, 0, 0};
    for (int y = 8; y < 22; ++y)
      for (int x = 42; x < 56; ++x) {
        const plat::Color c = t.GetPixel(x, y);
        sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
      }
    return sum;
  };
  const plat::Color gift = corner(*reward), tick = corner(*collected), none = corner(*unread);
  EXPECT_GT(gift.r, gift.g * 1.3f);
  EXPECT_GT(tick.g, tick.r * 1.3f);
  EXPECT_LT(none.a, gift.a * 0.5f);
  // A count bubble without a glyph is a round disc of its colour.
  const auto online = DrawStandInPicture("UI/Home/FriendBadge_online_people", 64);
  EXPECT_GT(online->GetPixel(32, 32).a, 0.9f);
  EXPECT_GT(online->GetPixel(32, 32).g, online->GetPixel(32, 32).r);
  EXPECT_LT(online->GetPixel(2, 2).a, 0.1f);
}

TEST_F(QelStandInArt, BadgesOfDifferentKindsHaveDifferentSilhouettesAndUnitsWearTheirQuality) {
  const char* paths[] = {"Icon/Currency/Candy", "Icon/Card/Icon_Spec_Troll", "Icon/Card/Icon_Spec_Mage", "Icon/Items/Icon_Item_1001",
                         "Icon/League/Icon_League_3", "Icon/Frame/Frame_League_3-S", "Icon/Avatar/Icon_Avatar_1"};
  std::vector<std::vector<bool>> shapes;
  plat::Engine engine;
  plat::Resources resources(engine);
  for (const char* p : paths) {
    auto tex = DrawStandInPicture(p, 64);
    shapes.push_back(Silhouette(*tex));
  }
  for (std::size_t a = 0; a < shapes.size(); ++a)
    for (std::size_t b = a + 1; b < shapes.size(); ++b) {
      if (a == 0 && b == 6) continue;  // a coin and a portrait are both round: their glyphs and rims differ
      int differ = 0;
      for (std::size_t i = 0; i < shapes[a].size(); ++i) differ += shapes[a][i] != shapes[b][i] ? 1 : 0;
      EXPECT_GT(differ, 64) << paths[a] << " and " << paths[b];
    }
  // A skill and a coin are both discs: the skill's face is dark, the coin's bright.
  const auto skill = DrawStandInPicture("Icon/skill/Icon_Skill_ChainFrost", 64), coin = DrawStandInPicture("Icon/Currency/Gems", 64);
  const auto brightness = [](plat::Color c) { return c.r + c.g + c.b; };
  EXPECT_LT(brightness(skill->GetPixel(12, 32)), brightness(coin->GetPixel(12, 32)));

  // Units: a five-cost unit's rim is not a one-cost unit's, and a unit wears its species' glyph.
  std::string one, five;
  TableUnit& units = ConfigLibInterface::Instance().GetTableUnit();
  for (int id : units.GetUnitIdList())
    for (const TableUnit::TableUnitData* row : units.GetUnitData(id)) {
      if (row->Ref().m_Quality == 1 && one.empty()) one = "Icon/Unit/" + row->Ref().m_Icon;
      if (row->Ref().m_Quality == 5 && five.empty()) five = "Icon/Unit/" + row->Ref().m_Icon;
    }
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(five.empty());
  EXPECT_NE(Rgb8(IconArtFor(one)->m_Accent), Rgb8(IconArtFor(five)->m_Accent));
  std::set<char32_t> speciesGlyphs;
  for (const auto& [path, kind] : TableIcons())
    if (kind == IconKind::Species) speciesGlyphs.insert(IconArtFor(path)->m_Glyph);
  EXPECT_TRUE(speciesGlyphs.count(IconArtFor(five)->m_Glyph));

  // A sprite looked up by path is the same badge.
  const auto sprite = StandInSprite(resources, "Icon/Items/Icon_Item_4004");
  ASSERT_NE(sprite, nullptr);
  const auto* drawn = dynamic_cast<const plat::PixelTexture*>(sprite->GetTexture().get());
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->Pixels(), DrawStandInPicture("Icon/Items/Icon_Item_4004", 64)->Pixels());

  // A sheet of every table icon, to look at.
  const auto icons = TableIcons();
  constexpr int kCell = 72, kColumns = 16;
  plat::RgbaImage sheet;
  sheet.m_Width = kCell * kColumns;
  sheet.m_Height = kCell * static_cast<int>((icons.size() + kColumns - 1) / kColumns);
  sheet.m_Pixels.assign(static_cast<std::size_t>(sheet.m_Width) * sheet.m_Height * 4, 0);
  for (std::size_t i = 0; i < sheet.m_Pixels.size(); i += 4) sheet.m_Pixels[i] = 40, sheet.m_Pixels[i + 1] = 44, sheet.m_Pixels[i + 2] = 56, sheet.m_Pixels[i + 3] = 255;
  for (std::size_t n = 0; n < icons.size(); ++n) {
    const auto tex = DrawStandInPicture(icons[n].first, 64);
    const int ox = static_cast<int>(n % kColumns) * kCell + 4, oy = static_cast<int>(n / kColumns) * kCell + 4;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const plat::Color c = tex->GetPixel(x, 63 - y);
        std::uint8_t* p = &sheet.m_Pixels[(static_cast<std::size_t>(oy + y) * sheet.m_Width + ox + x) * 4];
        for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(p[k] * (1 - c.a) + (&c.r)[k] * c.a * 255);
      }
  }
  EXPECT_TRUE(plat::WritePng("standin_icons.png", sheet));
}

TEST_F(QelStandInArt, AnAvatarIsOnePortraitPerIndexWhereverItIsDrawn) {
  EXPECT_EQ(AvatarIndexOf("Icon_Avatar_7"), 7);
  EXPECT_EQ(AvatarIndexOf("Icon_Avatar_12"), 12);
  EXPECT_EQ(AvatarIndexOf("Icon_Avatar"), 0);
  EXPECT_EQ(AvatarIndexOf("Icon_Avatar_99999999999"), 0);  // too long to be an index: no overflow
  std::set<std::string> portraits;
  for (int i = 1; i <= 16; ++i) {
    const auto a = DrawAvatarPortrait(i), b = DrawAvatarPortrait(i);
    EXPECT_TRUE(a->Pixels() == b->Pixels()) << i;
    portraits.emplace(a->Pixels().begin(), a->Pixels().end());
  }
  EXPECT_EQ(portraits.size(), 16u);  // past the faces' list the colours still differ
  // The registered avatar of a table row is its index's portrait.
  plat::Engine engine;
  plat::Resources resources(engine);
  RegisterStandInPictures(resources);
  const auto tex = StandInTexture(resources, "Icon/Avatar/Icon_Avatar_3");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->Pixels(), DrawAvatarPortrait(3)->Pixels());
  EXPECT_EQ(DrawStandInPicture("Icon/Avatar/Icon_Avatar_3", 64)->Pixels(), DrawAvatarPortrait(3)->Pixels());
}
