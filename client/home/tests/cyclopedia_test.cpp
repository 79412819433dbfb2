// The unit encyclopaedia: the drop-odds texts and the grouping as tables; the page reached by
// touches from the home screen's units tab (groups arriving a frame at a time, cards only for
// rows on the screen, the information window, a card opening the detail window and its arrows,
// the tab lock).
#include <gtest/gtest.h>

#include <algorithm>

#include <set>

#include "client/home/CyclopediaView.h"
#include "client/home/tests/HomeTestKit.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/CardDetailView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableSynergy.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIParticles.h"
#include "platform/ui/Widgets.h"

using namespace hometest;
using cyclopedia::Row;
using cyclopedia::Rows;

TEST(CyclopediaRules, DropOddsArePaddedPerQualityAndLevel) {
  struct Pad {
    int m_Value;
    const char* m_Text;
  };
  for (const Pad& p : {Pad{0, "  0"}, Pad{9, "  9"}, Pad{10, " 10"}, Pad{55, " 55"}, Pad{99, " 99"}, Pad{100, "100"}})
    EXPECT_EQ(cyclopedia::GetQualityDropNum(p.m_Value), p.m_Text) << p.m_Value;
  // Which levels pad, per quality (levels 1 to 7).
  const char* padded[] = {"-------", "-PPP---", "-PPPPPP", "PPPPPPP", "PPPPPPP"};
  for (int q = 1; q <= 5; ++q)
    for (int lv = 1; lv <= 7; ++lv)
      EXPECT_EQ(cyclopedia::PaddedDrop(q, lv), padded[q - 1][lv - 1] == 'P') << "quality " << q << " level " << lv;
  const char* hex[] = {"FFF9AC", "44D300", "0082DE", "A500F1", "FF6600"};
  for (int q = 1; q <= 5; ++q) EXPECT_EQ(cyclopedia::QualityHex(q), hex[q - 1]);
  EXPECT_EQ(cyclopedia::DropOddsBody(2, {0, 30, 5, 40, 45, 100, 9}),
            "<color=#9F9170>Lv 1    Lv 2    Lv 3    Lv 4    Lv 5    Lv 6    Lv 7</color>\n"
            "<color=#44D300>0%     30%      5%     40%    45%    100%    9%</color>");
}

TEST(CyclopediaRules, UnitsGroupByQualityAndSynergyInPoolAndNameOrder) {
  std::vector<std::unique_ptr<Row>> owned;
  const auto unit = [&owned](int id, int quality, int weight, std::vector<eUnitSpec> specs) {
    TableUnit::TableUnitStruct s;
    s.m_Id = static_cast<std::int16_t>(id);
    s.m_Quality = quality;
    s.m_Weight = weight;
    s.m_UnitSpec = std::move(specs);
    owned.push_back(std::make_unique<Row>(s));
    return owned.back().get();
  };
  using S = eUnitSpec;
  const Rows rows = {unit(1, 1, 10, {S::Troll, S::Warlock}), unit(2, 3, 10, {S::Beast, S::Troll, S::Guardian}),
                     unit(3, 1, 0, {S::Demon, S::Mage}),  // weight 0: not in the pool
                     unit(4, 1, 5, {S::Human, S::Warlock}), unit(5, 3, -1, {S::Elf}), unit(6, 1, 1, {S::Dragon, S::Mage})};
  const std::map<int, std::string> names = {{1, "delta"}, {2, "Alpha"}, {3, "a"}, {4, "charlie"}, {5, "b"}, {6, "Bravo"}};
  const cyclopedia::NameOf name = [&names](const Row& r) { return names.at(r.Ref().m_Id); };
  const auto ids = [](const Rows& list) {
    std::vector<int> out;
    for (const Row* r : list) out.push_back(r->Ref().m_Id);
    return out;
  };

  const cyclopedia::QualityGroups byQuality = cyclopedia::GroupByQuality(rows, name);
  ASSERT_EQ(byQuality.size(), 2u);  // no quality without units
  EXPECT_EQ(ids(byQuality.at(1)), (std::vector<int>{6, 4, 1}));  // Bravo, charlie, delta
  EXPECT_EQ(ids(byQuality.at(3)), (std::vector<int>{2}));
  EXPECT_EQ(cyclopedia::RowCount(3), 2);
  EXPECT_EQ(cyclopedia::RowCount(4), 2);
  EXPECT_EQ(cyclopedia::RowCount(1), 1);

  // Synergy types: 100 and above species, below classes; Guardian unknown, Human of a third type.
  const cyclopedia::TypeOf type = [](S spec) -> std::optional<int> {
    if (spec == S::Guardian) return std::nullopt;
    if (spec == S::Human) return 3;
    return static_cast<int>(spec) >= 100 ? 1 : 2;
  };
  cyclopedia::SynergyGroups species, classes;
  cyclopedia::GroupBySynergy(rows, type, name, species, classes);
  // In the order first met; each list by name.
  ASSERT_EQ(species.size(), 3u);
  EXPECT_EQ(species[0].first, S::Troll);
  EXPECT_EQ(ids(species[0].second), (std::vector<int>{2, 1}));
  EXPECT_EQ(species[1].first, S::Beast);
  EXPECT_EQ(species[2].first, S::Dragon);
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0].first, S::Warlock);
  EXPECT_EQ(ids(classes[0].second), (std::vector<int>{4, 1}));
  EXPECT_EQ(classes[1].first, S::Mage);
  EXPECT_EQ(ids(classes[1].second), (std::vector<int>{6}));
}

namespace {

class Cyclopedia : public HomeTest {
 protected:
  CyclopediaView* Open() {
    m_Home = OpenHome();
    Tap(m_Home->BtnUnits->GetGameObject());
    Frames(40);
    return CyclopediaView::Instance();
  }
  // The headers and rows in the list's order: 'T' a header, 'R' a row.
  static std::string Layout(CyclopediaView& page) {
    std::string out;
    plat::RectTransform* root = page.ScrollListRoot.Get();
    for (int i = 0; i < root->ChildCount(); ++i) {
      plat::GameObject& o = root->Child(i)->GetGameObject();
      out += o.GetComponent<CyclopediaViewTitle>() ? 'T' : o.GetComponent<CyclopediaViewEmptyCard>() ? 'R' : '?';
    }
    return out;
  }
  static std::vector<CyclopediaViewEmptyCard*> RowsShown(CyclopediaView& page) {
    std::vector<CyclopediaViewEmptyCard*> out;
    plat::RectTransform* root = page.ScrollListRoot.Get();
    for (int i = 0; i < root->ChildCount(); ++i)
      if (auto* row = root->Child(i)->GetGameObject().GetComponent<CyclopediaViewEmptyCard>()) out.push_back(row);
    return out;
  }
  static std::vector<CyclopediaViewTitle*> Headers(CyclopediaView& page) {
    std::vector<CyclopediaViewTitle*> out;
    plat::RectTransform* root = page.ScrollListRoot.Get();
    for (int i = 0; i < root->ChildCount(); ++i)
      if (auto* t = root->Child(i)->GetGameObject().GetComponent<CyclopediaViewTitle>()) out.push_back(t);
    return out;
  }
  static std::string Expected(const std::vector<std::size_t>& groupSizes) {
    std::string out;
    for (std::size_t n : groupSizes) {
      out += 'T';
      out.append(static_cast<std::size_t>(cyclopedia::RowCount(static_cast<int>(n))), 'R');
    }
    return out;
  }
  static Rows Pool() {
    Rows rows;
    TableUnit& table = ConfigLibInterface::Instance().GetTableUnit();
    for (int id : table.GetUnitIdList())
      if (const Row* r = table.GetUnitData(id, 1)) rows.push_back(r);
    return rows;
  }
  HomeView* m_Home = nullptr;
};

}  // namespace

TEST_F(Cyclopedia, TheUnitsTabShowsTheQualitiesAndACardOpensTheDetailWindow) {
  CyclopediaView* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->CurrentTab(), 0);
  const cyclopedia::QualityGroups groups = cyclopedia::GroupByQuality(Pool(), &CyclopediaView::UnitName);
  std::vector<std::size_t> sizes;
  for (const auto& [q, list] : groups) sizes.push_back(list.size());
  EXPECT_EQ(Layout(*page), Expected(sizes));
  const std::vector<CyclopediaViewTitle*> headers = Headers(*page);
  ASSERT_EQ(headers.size(), groups.size());
  EXPECT_EQ(headers[0]->TxtTitle->GetText(), UIUtils::GetText("Units_Rarity_1"));
  EXPECT_EQ(headers[0]->TxtQuality->GetText(), "1");

  // Cards exist for the rows on the screen only; the models with them.
  const std::vector<CyclopediaViewEmptyCard*> rows = RowsShown(*page);
  ASSERT_GT(rows.size(), 10u);
  EXPECT_EQ(rows.front()->m_CardList.size(), 2u);
  EXPECT_TRUE(rows.back()->m_CardList.empty());
  ASSERT_NE(rows.front()->m_CardList[0]->Model3D(), nullptr);
  EXPECT_EQ(rows.front()->m_CardList[0]->TxtName->GetText(), CyclopediaView::UnitName(*rows.front()->m_Info[0]));
  ASSERT_NE(rows.front()->m_CardList[0]->SpawnFx.Get(), nullptr);
  EXPECT_EQ(rows.front()->m_CardList[0]->SpawnFx->PlayCount(), 1) << "the first cards came with the tab's sparkles";
  // Scrolled to the end: the last rows make their cards, the first give theirs back. The
  // spawn-effect window is long over: they come without sparkles.
  page->ScrollRect->SetVerticalNormalizedPosition(0);
  Frames(3);
  ASSERT_FALSE(rows.back()->m_CardList.empty());
  EXPECT_TRUE(rows.front()->m_CardList.empty());
  EXPECT_FALSE(rows.back()->m_CardList[0]->SpawnFx->IsPlaying());
  // Within a new window (the home view's tab switch opens one) the cards that appear sparkle.
  page->SetSpawnFx();
  page->ScrollRect->SetVerticalNormalizedPosition(1);
  Frames(3);
  ASSERT_FALSE(rows.front()->m_CardList.empty());
  EXPECT_TRUE(rows.front()->m_CardList[0]->SpawnFx->IsPlaying());
  Frames(20);
  EXPECT_FALSE(rows.front()->m_CardList[0]->SpawnFx->IsPlaying()) << "a burst lasts the window's length";

  // A quality header's button: the drop odds.
  Tap(headers[0]->BtnDesc->GetGameObject());
  ASSERT_TRUE(page->ObjInfoWindow->ActiveSelf());
  EXPECT_EQ(page->TxtInfoWindowTitle->GetText(), "<color=#9F9170>" + UIUtils::GetText(88) + "</color>");
  EXPECT_EQ(page->TxtInfoWindowDesc->GetText(), cyclopedia::DropOddsBody(1, cyclopedia::DropChances(1)));
  EXPECT_NE(page->TxtInfoWindowDesc->GetText().find("<color=#FFF9AC>100%    70%"), std::string::npos);
  // The first header sits at the list's top: the window stays within the list, off the tabs.
  const auto canvasRect = [](plat::GameObject& o) { return plat::CanvasRectOf(plat::RectTransform::Of(o)); };
  const plat::UIRect list = canvasRect(page->ScrollRect->GetGameObject());
  EXPECT_GE(canvasRect(*page->ObjInfoWindow).y, list.y - 0.5f);
  EXPECT_LE(canvasRect(*page->ObjInfoWindow).Max().y, list.Max().y + 0.5f);
  // Placed anywhere, it moves only as far as it takes into the list.
  plat::Transform& window = page->ObjInfoWindow->GetTransform();
  const float height = canvasRect(*page->ObjInfoWindow).height;
  for (const float centre : {list.Max().y + 300, list.y - 300, list.Max().y - height / 2 - 10, list.Center().y}) {
    const float perUnit = plat::LocalToCanvas(*window.Parent(), {0, 1, 0}).y - plat::LocalToCanvas(*window.Parent(), {0, 0, 0}).y;
    const float now = canvasRect(*page->ObjInfoWindow).Center().y;
    window.SetLocalPosition(window.LocalPosition() + plat::Vec3{0, (centre - now) / perUnit, 0});
    page->KeepInfoWindowInList();
    const float expected = std::clamp(centre, list.y + height / 2, list.Max().y - height / 2);
    EXPECT_NEAR(canvasRect(*page->ObjInfoWindow).Center().y, expected, 0.5f) << centre;
  }
  // A touch outside closes it.
  Tap(rows.front()->GetGameObject());
  EXPECT_FALSE(page->ObjInfoWindow->ActiveSelf());

  // A card opens the detail window on its unit; its arrows walk the page's order.
  CyclopediaViewCard* first = rows.front()->m_CardList[0].Get();
  const Row* firstUnit = first->m_Info[0];
  Tap(first->GetGameObject());
  Frames(2);
  CardDetailView* detail = m_Mgr->GetUIViewInstance<CardDetailView>();
  ASSERT_NE(detail, nullptr);
  EXPECT_TRUE(detail->GetGameObject().ActiveSelf());
  EXPECT_EQ(detail->m_UnitData, firstUnit);
  EXPECT_FALSE(first->GetGameObject().ActiveSelf()) << "the cards hide behind the window";
  EXPECT_EQ(page->GetNeabyUnit(rows.front(), *firstUnit, false).Data, nullptr);
  const CyclopediaView::GetNeabyUnitResult second = page->GetNeabyUnit(rows.front(), *firstUnit, true);
  EXPECT_EQ(second.Data, rows.front()->m_Info[1]);
  const CyclopediaView::GetNeabyUnitResult third = page->GetNeabyUnit(rows.front(), *second.Data, true);
  EXPECT_EQ(third.Data, rows[1]->m_Info[0]);
  EXPECT_EQ(third.Parent, rows[1]);
  const Row* lastUnit = rows.back()->m_Info.back();
  EXPECT_EQ(page->GetNeabyUnit(rows.back(), *lastUnit, true).Data, nullptr);
  Tap(detail->BtnLeft->GetGameObject());  // the first unit: the window stays on it
  EXPECT_EQ(detail->m_UnitData, firstUnit);
  Tap(detail->BtnRight->GetGameObject());
  EXPECT_EQ(detail->m_UnitData, second.Data);
  detail->OnClickBtnClose();
  Frames(2);
  EXPECT_TRUE(first->GetGameObject().ActiveSelf());
}

TEST_F(Cyclopedia, SynergyTabsBuildOneGroupPerFrameAndTabClicksAreLocked) {
  CyclopediaView* page = Open();
  ASSERT_NE(page, nullptr);
  Frames(20, 0.05f);  // past the first build's lock
  Tap(page->TabBtnList[2]->GetGameObject());  // class
  std::vector<std::size_t> perFrame;
  for (int i = 0; i < 4; ++i) {
    perFrame.push_back(Headers(*page).size());
    Frames(1);
  }
  for (std::size_t i = 1; i < perFrame.size(); ++i) EXPECT_LE(perFrame[i], perFrame[i - 1] + 1) << "one group a frame";
  EXPECT_LE(perFrame[0], 1u);
  // A species click within 0.6 s is dropped: the class groups are built, and the class tab stays lit.
  Tap(page->TabBtnList[1]->GetGameObject());
  Frames(30);
  EXPECT_EQ(page->CurrentTab(), 2);
  ASSERT_TRUE(page->m_TableClass.has_value());
  std::vector<std::size_t> sizes;
  for (const auto& [spec, list] : *page->m_TableClass) sizes.push_back(list.size());
  EXPECT_EQ(Layout(*page), Expected(sizes));
  const std::vector<CyclopediaViewTitle*> headers = Headers(*page);
  ASSERT_FALSE(headers.empty());
  for (CyclopediaViewTitle* h : headers) {
    ASSERT_TRUE(h->Spec.has_value());
    EXPECT_EQ(ConfigLibInterface::Instance().GetSynergyData(*h->Spec)->Ref().m_Type, eUnitSpecType::Class);
    EXPECT_FALSE(h->TxtQuality->GetGameObject().ActiveSelf());
  }
  // A synergy header's button: its name and description.
  Tap(headers[0]->BtnDesc->GetGameObject());
  EXPECT_EQ(page->TxtInfoWindowTitle->GetText(), UIUtils::GetText(ConfigLibInterface::Instance().GetSynergyData(*headers[0]->Spec)->Ref().m_Name));
  Tap(page->BtnInfoWindow->GetGameObject());
  EXPECT_FALSE(page->ObjInfoWindow->ActiveSelf());
  // After the lock, species.
  Frames(20, 0.05f);
  Tap(page->TabBtnList[1]->GetGameObject());
  Frames(30);
  EXPECT_EQ(page->CurrentTab(), 1);
  for (CyclopediaViewTitle* h : Headers(*page))
    EXPECT_EQ(ConfigLibInterface::Instance().GetSynergyData(*h->Spec)->Ref().m_Type, eUnitSpecType::Spec);
  // The pools only grow: the class tab's items were parked and reused.
  std::set<CyclopediaViewBase*> distinct;
  for (const auto& item : page->Pool(CyclopediaView::ItemKind::Title)) distinct.insert(item.Get());
  EXPECT_EQ(distinct.size(), page->Pool(CyclopediaView::ItemKind::Title).size());
}

TEST_F(Cyclopedia, ACardShowsBothSpeciesIconsOnlyForTwoSpecies) {
  CyclopediaView* page = Open();
  ASSERT_NE(page, nullptr);
  TableUnit& table = ConfigLibInterface::Instance().GetTableUnit();
  TableUnit::TableUnitStruct two = table.GetUnitData(1001, 1)->Ref();
  two.m_UnitSpec = {eUnitSpec::Troll, eUnitSpec::Beast, eUnitSpec::Berserker};
  TableUnit::TableUnitStruct one = two;
  one.m_UnitSpec = {eUnitSpec::Troll, eUnitSpec::Berserker};
  const Row twoRow(two), oneRow(one);
  for (const auto& [row, species2] : {std::pair{&twoRow, true}, std::pair{&oneRow, false}}) {
    auto* card = static_cast<CyclopediaViewCard*>(
        page->InstansiateItem(CyclopediaView::ItemKind::Card, page->ScrollListRoot->GetGameObject().GetTransform(), {row}));
    ASSERT_NE(card, nullptr);
    Frames(1);
    EXPECT_TRUE(card->ImgSpec1->GetGameObject().ActiveSelf());
    EXPECT_TRUE(card->ImgClass->GetGameObject().ActiveSelf());
    EXPECT_EQ(card->ImgSpec2->GetGameObject().ActiveSelf(), species2);
    page->Hide(*card);
    EXPECT_EQ(card->Model3D(), nullptr) << "the model goes back with the card";
  }
}
