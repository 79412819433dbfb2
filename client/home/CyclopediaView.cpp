// The unit encyclopaedia: its groups, pooled items, information window and neighbour lookup.
#include "client/home/CyclopediaView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "client/home/HomeView.h"
#include "client/services/boot/GameConstants.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/framework/ViewClicks.h"
#include "client/ui/widgets/CardDetailView.h"
#include "client/ui/widgets/CardDisplayer.h"
#include "config/ConfigLibInterface.h"
#include "config/TableLevels.h"
#include "config/TableSynergy.h"
#include "platform/assets/Asset.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIParticles.h"
#include "platform/ui/Widgets.h"

// ---------------------------------------------------------------------------------------------
// Grouping and texts

namespace cyclopedia {

// Keeps the rows with a positive weight. Null rows are dropped too, which lets the grouping below
// dereference every row it gets.
Rows InPool(const Rows& rows) {
  Rows out;
  for (const Row* row : rows)
    if (row && row->Ref().m_Weight > 0) out.push_back(row);
  return out;
}

// Sorts in place, ignoring case. The lower-case keys are made once per row, so the name lookup
// does not run again for every comparison, and rows with equal names keep their order.
void SortByName(Rows& rows, const NameOf& name) {
  const auto folded = [](std::string s) {
    // The cast matters: a byte above 127 can be a negative char, which tolower must not be given.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::vector<std::pair<std::string, const Row*>> keyed;
  keyed.reserve(rows.size());
  for (const Row* row : rows) keyed.emplace_back(folded(name(*row)), row);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
}

// Each group holds the units of one quality sorted by name, as QualityList shows them.
QualityGroups GroupByQuality(const Rows& rows, const NameOf& name) {
  QualityGroups groups;
  for (const Row* row : InPool(rows)) groups[row->Ref().m_Quality].push_back(row);
  for (auto& [quality, list] : groups) SortByName(list, name);
  return groups;
}

// Files a unit under every synergy it has, so it can appear in several groups and in both lists.
// Groups stand in the order their synergy was first met; only the units inside them are sorted.
void GroupBySynergy(const Rows& rows, const TypeOf& type, const NameOf& name, SynergyGroups& species, SynergyGroups& classes) {
  const auto add = [](SynergyGroups& groups, eUnitSpec spec, const Row* row) {
    auto it = std::find_if(groups.begin(), groups.end(), [spec](const auto& g) { return g.first == spec; });
    if (it == groups.end()) {
      groups.emplace_back(spec, Rows{});
      // Looked up again after the insertion, because growing the vector may have moved its
      // elements.
      it = groups.end() - 1;
    }
    it->second.push_back(row);
  };
  for (const Row* row : InPool(rows))
    for (eUnitSpec spec : row->Ref().m_UnitSpec) {
      // A synergy without a known type compares unequal to both kinds and is left out of both
      // lists.
      const std::optional<int> kind = type(spec);
      if (kind == static_cast<int>(eUnitSpecType::Class)) add(classes, spec, row);
      else if (kind == static_cast<int>(eUnitSpecType::Spec)) add(species, spec, row);
    }
  for (auto& [spec, list] : species) SortByName(list, name);
  for (auto& [spec, list] : classes) SortByName(list, name);
}

// Pads to the width of three digits: 5 becomes two spaces and "5", 45 becomes one space and "45",
// and 100 stays as it is.
std::string GetQualityDropNum(int value) {
  if (value == 100) return "100";
  return (value <= 9 ? "  " : " ") + std::to_string(value);
}

// Says which cells of the odds line get padding. Quality 1 gets none, quality 2 only at levels 2
// to 4, quality 3 from level 2 on, and the others at every level.
bool PaddedDrop(int quality, int level) {
  switch (quality) {
    case 1: return false;
    case 2: return level >= 2 && level <= 4;
    case 3: return level >= 2;
    default: return true;
  }
}

std::string QualityHex(int quality) {
  // The colour table starts at index 0 for quality 1; a quality outside 1 to 5 gets white instead
  // of a read past its ends.
  if (quality < 1 || quality > 5) return "FFFFFF";
  const plat::Color c = GameConstants::QualityColors[static_cast<std::size_t>(quality - 1)];
  // A channel of 0.5 gives 127.5, rounds to 128 and prints as "80". The clamp keeps every channel
  // at two digits, so six characters and the terminator fit the buffer.
  const auto channel = [](float v) { return std::clamp(static_cast<int>(std::lround(v * 255.0f)), 0, 255); };
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", channel(c.r), channel(c.g), channel(c.b));
  return hex;
}

// Two lines of rich text: the level headings, then the odds in the quality's colour. Levels
// without an entry read 0, so quality 1 with chances {100, 70} starts "100%    70%    0%".
std::string DropOddsBody(int quality, const std::vector<int>& chances) {
  std::string values;
  for (int level = 1; level <= 7; ++level) {
    const int v = level - 1 < static_cast<int>(chances.size()) ? chances[static_cast<std::size_t>(level - 1)] : 0;
    if (level > 1) values += "    ";
    values += (PaddedDrop(quality, level) ? GetQualityDropNum(v) : std::to_string(v)) + "%";
  }
  return "<color=#9F9170>Lv 1    Lv 2    Lv 3    Lv 4    Lv 5    Lv 6    Lv 7</color>\n<color=#" + QualityHex(quality) + ">" + values +
         "</color>";
}

// Returns seven numbers whatever happens, one per level. A level whose row is missing or whose
// lookup throws gives 0, as does a quality outside 1 to 5.
std::vector<int> DropChances(int quality) {
  std::vector<int> out;
  ConfigLibInterface& config = ConfigLibInterface::Instance();
  for (int level = 1; level <= 7; ++level) {
    const TablePlayerLv::TablePlayerLvData* row = nullptr;
    try {
      row = config.GetLvDataByLv(level);
    } catch (const std::exception&) {
      row = nullptr;
    }
    int v = 0;
    if (row) {
      const auto& r = row->Ref();
      // The odds sit in one column per quality; the array lets the quality pick its column, so
      // quality 3 reads index 2.
      const int drops[] = {r.m_QualityDrop_1, r.m_QualityDrop_2, r.m_QualityDrop_3, r.m_QualityDrop_4, r.m_QualityDrop_5};
      if (quality >= 1 && quality <= 5) v = drops[quality - 1];
    }
    out.push_back(v);
  }
  return out;
}

}  // namespace cyclopedia

namespace {

void SetText(const plat::Ref<plat::Text>& text, const std::string& value) {
  if (plat::Text* t = text.Get()) t->SetText(value);
}

template <class T>
void Show(const plat::Ref<T>& widget, bool shown) {
  if (T* w = widget.Get()) w->GetGameObject().SetActive(shown);
}

// Turns the lookup's exception into null, so one synergy missing from the tables costs its icon or
// title and not the whole page.
const TableSynergyData* Synergy(eUnitSpec spec) {
  try {
    return ConfigLibInterface::Instance().GetSynergyData(spec);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::shared_ptr<plat::Sprite> CardIcon(plat::Engine& engine, const TableSynergyData& s) {
  return engine.Service<plat::Resources>().Load<plat::Sprite>("Icon/Card/" + s.Ref().m_Icon);
}

CardDetailView* OpenDetail() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->GetUIViewInstance<CardDetailView>() : nullptr;
}

// Only level 1 is read, so each unit is listed once and not once per level. The rows point into
// the config table, and the groups and items keep those same pointers.
cyclopedia::Rows LevelOneRows() {
  cyclopedia::Rows rows;
  TableUnit& table = ConfigLibInterface::Instance().GetTableUnit();
  for (int id : table.GetUnitIdList())
    if (const cyclopedia::Row* row = table.GetUnitData(id, 1)) rows.push_back(row);
  return rows;
}

using viewclicks::OnClick;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Items

plat::RectTransform* CyclopediaViewBase::CachedRect() const { return plat::RectTransform::Get(&GetTransform()); }

// InstansiateItem calls this right after copying a template, so an item is ready for its first
// Init in the same frame. The fields are resolved first because OnAwake uses them, and the flag
// makes a second call harmless.
void CyclopediaViewBase::EnsureAwake() {
  if (m_Awake) return;
  m_Awake = true;
  ResolveTemplateFields();
  OnAwake();
}

void CyclopediaViewBase::OnStart() { GetTransform().SetLocalRotation(plat::Quat{}); }

void CyclopediaViewTitle::OnAwake() {
  // The template's own icon is kept because a pooled title may show a synergy icon first and a
  // quality later; Init for a quality puts it back.
  if (plat::Image* icon = Icon.Get()) GoldSprite = icon->GetSprite();
  if (plat::Text* num = TxtNum.Get()) NumStr = num->GetText();
  OnClick(BtnDesc, this, [](CyclopediaViewTitle& t) { t.OnClickBtnDesc(); });
}

// Sets up a title for a rarity group. It may have served a synergy before, so the icon is
// restored, the number shown and Spec emptied, which makes OnClickBtnDesc show drop odds.
void CyclopediaViewTitle::Init(int quality, int /*num*/) {
  m_quality = quality;
  SetText(TxtTitle, UIUtils::GetText("Units_Rarity_" + std::to_string(quality)));
  SetText(TxtNum, "");
  if (plat::Image* icon = Icon.Get()) icon->SetSprite(GoldSprite);
  Show(TxtQuality, true);
  SetText(TxtQuality, std::to_string(quality));
  // The window is shared by all titles and may still describe a group of the previous list.
  if (CyclopediaView* page = CyclopediaView::Instance())
    if (plat::GameObject* window = page->ObjInfoWindow.Get()) window->SetActive(false);
  Spec.reset();
}

void CyclopediaViewTitle::Init(eUnitSpec spec, int /*num*/) {
  if (const TableSynergyData* s = Synergy(spec)) {
    SetText(TxtTitle, UIUtils::GetText(s->Ref().m_Name));
    if (plat::Image* icon = Icon.Get()) icon->SetSprite(CardIcon(GetEngine(), *s));
  }
  SetText(TxtNum, "");
  Show(TxtQuality, false);
  if (CyclopediaView* page = CyclopediaView::Instance())
    if (plat::GameObject* window = page->ObjInfoWindow.Get()) window->SetActive(false);
  // A set Spec makes OnClickBtnDesc describe the synergy instead of the drop odds.
  Spec = spec;
}

// Opens the page's shared window level with this title, then fills it for the kind of group the
// title heads.
void CyclopediaViewTitle::OnClickBtnDesc() {
  CyclopediaView* page = CyclopediaView::Instance();
  plat::GameObject* window = page ? page->ObjInfoWindow.Get() : nullptr;
  if (!window) return;
  window->SetActive(true);
  const plat::Vec3 at = window->GetTransform().Position();
  window->GetTransform().SetPosition({at.x, GetTransform().Position().y, at.z});
  // Runs after the window is shown and moved, because it measures where the window now stands.
  page->KeepInfoWindowInList();
  if (Spec) {
    CardDetailView::ShowSpec(*Spec, page->TxtInfoWindowTitle.Get(), page->TxtInfoWindowDesc.Get());
    return;
  }
  // The heading's text id follows the quality: 88 for quality 1, 92 for quality 5.
  SetText(page->TxtInfoWindowTitle, "<color=#9F9170>" + UIUtils::GetText(m_quality + 87) + "</color>");
  SetText(page->TxtInfoWindowDesc, cyclopedia::DropOddsBody(m_quality, cyclopedia::DropChances(m_quality)));
}

// Shifts the window up or down until it lies inside the visible list. Both boxes are measured in
// canvas units, and the shift is then converted into the local units of the window's parent.
void CyclopediaView::KeepInfoWindowInList() {
  plat::GameObject* window = ObjInfoWindow.Get();
  plat::ScrollRect* scroll = ScrollRect.Get();
  plat::Transform* parent = window ? window->GetTransform().Parent() : nullptr;
  if (!parent || !scroll) return;
  const plat::RectTransform* viewport = scroll->m_Viewport.Get();
  // Without a viewport the scroll area's own box serves as the visible part.
  const plat::UIRect list = plat::CanvasRectOf(viewport ? *viewport : plat::RectTransform::Of(scroll->GetGameObject()));
  const plat::UIRect box = plat::CanvasRectOf(plat::RectTransform::Of(*window));
  float dy = 0;  // canvas units
  // A window taller than the list is centred on it. Otherwise it moves just far enough: with a
  // list from 100 to 900 and a window from 850 to 1000, dy is -100.
  if (box.height >= list.height) dy = list.Center().y - box.Center().y;
  else if (box.Max().y > list.Max().y) dy = list.Max().y - box.Max().y;
  else if (box.y < list.y) dy = list.y - box.y;
  if (dy == 0) return;
  // The parent's local y in canvas units (its scale and which way it points).
  const float perUnit = plat::LocalToCanvas(*parent, {0, 1, 0}).y - plat::LocalToCanvas(*parent, {0, 0, 0}).y;
  // A parent scaled to almost nothing has no usable ratio, and dividing by it would throw the
  // window far away.
  if (std::fabs(perUnit) < 1e-6f) return;
  const plat::Vec3 local = window->GetTransform().LocalPosition();
  // With a parent at half scale, perUnit is 0.5 and a dy of -100 becomes -200 local units.
  window->GetTransform().SetLocalPosition({local.x, local.y + dy / perUnit, local.z});
}

// A row keeps only its unit list and takes cards from the page's pool while it is near the screen.
// Long lists therefore need cards, and their models, only for the rows in view.
void CyclopediaViewEmptyCard::OnUpdate() {
  CyclopediaView* page = CyclopediaView::Instance();
  plat::RectTransform* rect = CachedRect();
  if (!page || !rect) return;
  const plat::UIRect r = plat::CanvasRectOf(*rect);
  // y is the row's centre and h half its height, so the row touches the screen while y lies
  // between -h and screen + h.
  const float y = r.y + r.height / 2, h = r.height / 2;
  const float screen = GetEngine().Service<plat::UISystem>().ScreenSize().y;
  if (m_CardList.empty()) {
    if (y < -h || y > screen + h) return;
    for (const cyclopedia::Row* unit : m_Info) {
      // The cast holds because InstansiateItem returns the component that belongs to the kind
      // asked for.
      auto* card = static_cast<CyclopediaViewCard*>(page->InstansiateItem(CyclopediaView::ItemKind::Card, GetTransform(), {unit}));
      if (!card) continue;
      card->m_Parent = this;
      m_CardList.emplace_back(card);
    }
  } else if (y < -5 - h || y > screen + h + 5) {
    // Cards go back 5 units further out than where they appear: on a screen 1000 high with h at 50
    // they come at 1050 and leave past 1055. The gap stops a row resting on the edge from swapping
    // cards every frame.
    HideCards();
  }
}

// Hands the cards back to the page for other rows. If the page is already gone, the references are
// simply dropped.
void CyclopediaViewEmptyCard::HideCards() {
  CyclopediaView* page = CyclopediaView::Instance();
  for (const auto& card : m_CardList)
    if (page && card) page->Hide(*card.Get());
  m_CardList.clear();
}

void CyclopediaViewEmptyCard::OnHide() {
  // With no units left, an update that still reaches the row in the cache has nothing to make
  // cards from.
  m_Info.clear();
  HideCards();
}

void CyclopediaViewCard::OnAwake() {
  // The card's parts stay hidden until OnUpdate has a unit to fill them with.
  EnableAll(false);
  OnClick(BtnDetail, this, [](CyclopediaViewCard& c) { c.OnClickBtnDetail(); });
}

void CyclopediaViewCard::OnEnable() {
  UIDrawable::OnEnable();
  CyclopediaView* page = CyclopediaView::Instance();
  // Only cards enabled while the page holds ShowCardSpawnFx true play the effect, so cards that
  // come in through later scrolling appear quietly.
  if (page && page->ShowCardSpawnFx)
    if (plat::UIParticles* fx = SpawnFx.Get()) fx->Play();
}

void CyclopediaViewCard::EnableAll(bool on) {
  Show(ImgSpec1, on);
  Show(ImgSpec2, on);
  Show(ImgClass, on);
  Show(TxtName, on);
}

// Fills the card on the first update at which it has a unit but no model. The model is the mark
// that this was done, so later updates stop at the second check.
void CyclopediaViewCard::OnUpdate() {
  // OnClickBtnDetail gives the card's model back before the detail view opens; without this check
  // the next update would build it again behind that view.
  if (CardDetailView* detail = OpenDetail(); detail && detail->GetGameObject().ActiveInHierarchy()) return;
  if (m_Info.empty() || m_3DModel) return;
  const cyclopedia::Row& unit = *m_Info.front();
  EnableAll(true);
  if (plat::Transform* root = m_3DRoot.Get()) UIModelUtility::Construct3DModel(unit, *root, m_3DModel, m_3DModelParticles, -1);
  if (plat::Text* name = TxtName.Get()) {
    name->SetText(CyclopediaView::UnitName(unit));
    const int q = unit.Ref().m_Quality;
    if (q >= 1 && q <= 5) name->SetColor(GameConstants::QualityColors[static_cast<std::size_t>(q - 1)]);
  }
  int species = 0;
  for (eUnitSpec spec : unit.Ref().m_UnitSpec) {
    const TableSynergyData* s = Synergy(spec);
    if (!s) continue;
    plat::Image* image = nullptr;
    // The first species goes to the first image and any later one to the second, so a third would
    // replace the second. Every other type goes to the class image.
    if (s->Ref().m_Type == eUnitSpecType::Spec) image = (species++ == 0 ? ImgSpec1 : ImgSpec2).Get();
    else image = ImgClass.Get();
    if (image) image->SetSprite(CardIcon(GetEngine(), *s));
  }
  // EnableAll switched the second species image on, and a pooled card may still carry an old icon
  // there, so it is hidden unless this unit has two species.
  Show(ImgSpec2, species > 1);
}

// Giving a model back needs the unit it was built for, so this must run while m_Info is still
// filled. Emptying the reference lets OnUpdate build a new one.
void CyclopediaViewCard::ReturnModel() {
  if (!m_Info.empty() && m_3DModel) UIModelUtility::Destruct3DModel(*m_Info.front(), m_3DModel, m_3DModelParticles, -1);
  m_3DModel.Reset();
}

void CyclopediaViewCard::OnHide() {
  // Before the clear, which would take away the unit ReturnModel needs.
  ReturnModel();
  m_Info.clear();
}

// Moves from the list to one unit: the card's model goes back first, then the detail view opens
// with the unit and its row, and last the page's cards are switched off.
void CyclopediaViewCard::OnClickBtnDetail() {
  if (m_Info.empty()) return;
  const cyclopedia::Row& unit = *m_Info.front();
  // unit refers to the config row and not to the card, so it stays valid after this.
  ReturnModel();
  UIMgr* mgr = UIMgr::Instance();
  CardDetailView* detail = mgr ? mgr->CreateUIViewInstance<CardDetailView>() : nullptr;
  if (detail) {
    detail->GetGameObject().SetActive(true);
    detail->SetUnitData(unit, m_Parent.Get());
  }
  if (HomeView* home = HomeView::Instance()) {
    // Without a detail view or a model in it, the shadow is given no target.
    home->SetDetailShadow(detail && detail->Model() ? &detail->Model()->GetTransform() : nullptr);
    home->SwitchCyclopediaView(false);
  }
  if (CyclopediaView* page = CyclopediaView::Instance()) page->ShowAll3dModels(false);
}

// ---------------------------------------------------------------------------------------------
// The page

std::string CyclopediaView::UnitName(const cyclopedia::Row& row) { return UIUtils::GetText("Unit_Name_" + std::to_string(row.Ref().m_Id)); }

void CyclopediaView::onAwake() {
  s_Instance = this;
  if (TabBtnOnClick.size() < 3) TabBtnOnClick.resize(3);
  // The actions stand in tab order: rarity, species, class.
  TabBtnOnClick[0] = [this] { onClickBtnToggleRarity(); };
  TabBtnOnClick[1] = [this] { onClickBtnToggleSpecies(); };
  TabBtnOnClick[2] = [this] { onClickBtnToggleClass(); };
  OnClick(BtnInfoWindow, this, [](CyclopediaView& v) { v.OnClickBtnInfoWindow(); });
  if (plat::GameObject* window = ObjInfoWindow.Get()) window->SetActive(false);
}

void CyclopediaView::onDestroy() {
  // A newer page may have taken the instance over, and it must keep it.
  if (s_Instance.Get() == this) s_Instance.Reset();
}

// Fills the page only the first time. Items stay in the pool once made, so coming back to the page
// keeps the tab and list that were there.
void CyclopediaView::OnPageDisplay() {
  const auto anyItem = [this] {
    for (const auto& [kind, items] : m_Items)
      if (!items.empty()) return true;
    return false;
  };
  if (anyItem()) return;
  onClickTabBtn(0);
  // A fallback for a strip that did not pass the click on. If it did, the items are still to come
  // at the frame's end, and this second call falls within the lock time and is turned away.
  if (!anyItem()) onClickBtnToggleRarity();
}

// Accepts at most one tab change per lock time, so quick clicks do not keep tearing down and
// rebuilding the list.
bool CyclopediaView::TabClickAccepted(int tab) {
  const float now = GetEngine().Time().Time();
  if (now - lastClickTabTime < kTabLockSeconds) {
    // The strip lit the clicked tab already: light the one whose groups stay.
    if (m_ShownTab >= 0) LightTab(m_ShownTab);
    return false;
  }
  // Only an accepted click restarts the clock; refused ones do not prolong the wait.
  lastClickTabTime = now;
  m_ShownTab = tab;
  return true;
}

void CyclopediaView::onClickBtnToggleRarity() {
  if (!TabClickAccepted(0)) return;
  // Grouped on the first visit and then kept, as the config rows behind it are the same each time.
  if (!m_TableRarity) m_TableRarity = cyclopedia::GroupByQuality(LevelOneRows(), &CyclopediaView::UnitName);
  // Must come before the new routines start, because HideAll stops every running one. That also
  // ends a list still being built for the previous tab.
  HideAll();
  StartRoutine("List", QualityList());
  StartRoutine("SpawnFx", SetSpawnFxProcess());
}

// One pass yields both tables, so whichever of the two tabs is opened first prepares the other as
// well.
void CyclopediaView::BuildSynergyTables() {
  if (m_TableSpecies && m_TableClass) return;
  cyclopedia::SynergyGroups species, classes;
  const cyclopedia::TypeOf type = [](eUnitSpec spec) -> std::optional<int> {
    const TableSynergyData* s = Synergy(spec);
    if (!s) return std::nullopt;
    return static_cast<int>(s->Ref().m_Type);
  };
  cyclopedia::GroupBySynergy(LevelOneRows(), type, &CyclopediaView::UnitName, species, classes);
  // SynergyList keeps a pointer to these tables across frames. The early return above means they
  // are not replaced once filled.
  m_TableSpecies = std::move(species);
  m_TableClass = std::move(classes);
}

void CyclopediaView::onClickBtnToggleSpecies() {
  if (!TabClickAccepted(1)) return;
  BuildSynergyTables();
  HideAll();
  StartRoutine("List", SynergyList(&*m_TableSpecies));
  StartRoutine("SpawnFx", SetSpawnFxProcess());
}

void CyclopediaView::onClickBtnToggleClass() {
  if (!TabClickAccepted(2)) return;
  BuildSynergyTables();
  HideAll();
  StartRoutine("List", SynergyList(&*m_TableClass));
  StartRoutine("SpawnFx", SetSpawnFxProcess());
}

// Two units share a row, so five units make three rows, the last holding one.
void CyclopediaView::AddGroupRows(const cyclopedia::Rows& units) {
  plat::RectTransform* root = ScrollListRoot.Get();
  if (!root) return;
  for (std::size_t i = 0; i < units.size(); i += 2) {
    cyclopedia::Rows pair{units[i]};
    if (i + 1 < units.size()) pair.push_back(units[i + 1]);
    InstansiateItem(ItemKind::EmptyCard, *root, pair);
  }
}

// Adds one quality group per frame, which spreads the cost of creating items. Qualities without
// units get no title, and those outside 1 to 5 are not shown.
plat::Routine CyclopediaView::QualityList() {
  co_await plat::EndOfFrame();
  for (int quality = 1; quality <= 5; ++quality) {
    const auto it = m_TableRarity->find(quality);
    if (it != m_TableRarity->end() && !it->second.empty())
      if (plat::RectTransform* root = ScrollListRoot.Get()) {
        if (auto* title = static_cast<CyclopediaViewTitle*>(InstansiateItem(ItemKind::Title, *root, {})))
          title->Init(quality, static_cast<int>(it->second.size()));
        AddGroupRows(it->second);
      }
    co_await plat::EndOfFrame();
  }
  // Only now are all the items in place to be measured.
  UpdateScrollContentHeight();
}

// Works like QualityList, one group per frame in table order. groups is read again after each
// wait, so it must outlive the routine.
plat::Routine CyclopediaView::SynergyList(const cyclopedia::SynergyGroups* groups) {
  co_await plat::EndOfFrame();
  for (const auto& [spec, units] : *groups) {
    if (plat::RectTransform* root = ScrollListRoot.Get()) {
      if (auto* title = static_cast<CyclopediaViewTitle*>(InstansiateItem(ItemKind::Title, *root, {})))
        title->Init(spec, static_cast<int>(units.size()));
      AddGroupRows(units);
    }
    co_await plat::EndOfFrame();
  }
  UpdateScrollContentHeight();
}

// Sets the scroll height to the sum of the items' heights plus an eighth of the screen as spare
// room at the end: 240 for a screen 1920 high.
void CyclopediaView::UpdateScrollContentHeight() {
  plat::RectTransform* root = ScrollListRoot.Get();
  if (!root) return;
  GetEngine().Service<plat::UISystem>().Update();  // the layout of this frame's new items
  float height = 0;
  for (int i = 0; i < root->ChildCount(); ++i)
    if (plat::RectTransform* child = plat::RectTransform::Get(root->Child(i)); child && child->GetGameObject().ActiveSelf())
      height += child->Size().y;
  const int screen = static_cast<int>(GetEngine().Service<plat::UISystem>().ScreenSize().y);
  height += static_cast<float>(screen / 8);
  if (plat::ScrollRect* scroll = ScrollRect.Get()) {
    plat::RectTransform* content = scroll->m_Content.Get() ? scroll->m_Content.Get() : root;
    content->SetSizeDelta({content->SizeDelta().x, height});
    // Set after the height, because a normalized position is relative to the content's size.
    scroll->SetVerticalNormalizedPosition(1);
  } else {
    root->SetSizeDelta({root->SizeDelta().x, height});
  }
}

// Opens a short period in which cards that become active play their spawn effect.
plat::Routine CyclopediaView::SetSpawnFxProcess() {
  ShowCardSpawnFx = true;
  co_await plat::WaitSeconds(kSpawnFxSeconds);
  ShowCardSpawnFx = false;
}

void CyclopediaView::SetSpawnFx() {
  if (!GetGameObject().ActiveInHierarchy()) return;
  // A run still waiting would otherwise switch the flag off in the middle of the new period.
  StopRoutine("SpawnFx");
  StartRoutine("SpawnFx", SetSpawnFxProcess());
}

// Switches every card made so far, those waiting in the cache included, and then opens a new spawn
// effect period.
void CyclopediaView::ShowAll3dModels(bool show) {
  const auto it = m_Items.find(ItemKind::Card);
  if (it == m_Items.end()) return;
  for (const auto& card : it->second)
    if (card) card->GetGameObject().SetActive(show);
  SetSpawnFx();
}

void CyclopediaView::SetItemsShow(bool show) {
  if (plat::RectTransform* root = ScrollListRoot.Get()) root->GetGameObject().SetActive(show);
}

void CyclopediaView::OnClickBtnInfoWindow() {
  if (plat::GameObject* window = ObjInfoWindow.Get()) window->SetActive(false);
}

// Supplies an item under the given parent, reusing a cached one of that kind before copying a
// template. Returns null when the template is missing or lacks the component, so callers check the
// result.
CyclopediaViewBase* CyclopediaView::InstansiateItem(ItemKind kind, plat::Transform& parent, const cyclopedia::Rows& units) {
  std::vector<plat::Ref<CyclopediaViewBase>>& pool = m_Items[kind];
  plat::Transform* cache = CacheRoot.Get();
  // Adds to the item's units without clearing first; it relies on OnHide having emptied them when
  // the item was put away.
  const auto take = [&units](CyclopediaViewBase& item) {
    for (const cyclopedia::Row* unit : units)
      if (unit) item.m_Info.push_back(unit);
  };
  for (const auto& ref : pool) {
    CyclopediaViewBase* item = ref.Get();
    // An item is free exactly when it sits under the cache root; no separate flag is kept.
    if (!item || item->GetTransform().Parent() != cache) continue;
    item->GetTransform().SetParent(&parent, false);
    // Moves a reused item behind those already placed, so the list reads in the order the items
    // were asked for.
    item->GetTransform().SetAsLastSibling();
    take(*item);
    item->GetTransform().SetLocalPosition({0, 0, 0});
    return item;
  }
  const std::string& name = kind == ItemKind::Card ? m_TemplateCard : kind == ItemKind::Title ? m_TemplateTitle : m_TemplateEmptyCard;
  auto tmpl = GetEngine().Service<plat::Resources>().Load<plat::Template>(name);
  if (!tmpl) {
    plat::Log::Error("The encyclopaedia has no item template \"" + name + "\"");
    return nullptr;
  }
  plat::GameObject& copy = plat::Instantiate(GetEngine(), *tmpl, &parent);
  CyclopediaViewBase* item = nullptr;
  switch (kind) {
    case ItemKind::Title: item = copy.GetComponent<CyclopediaViewTitle>(); break;
    case ItemKind::EmptyCard: item = copy.GetComponent<CyclopediaViewEmptyCard>(); break;
    case ItemKind::Card: item = copy.GetComponent<CyclopediaViewCard>(); break;
  }
  if (!item) {
    plat::Log::Error("The encyclopaedia's item template \"" + name + "\" holds no item of its kind");
    GetEngine().Destroy(&copy);
    return nullptr;
  }
  // Before the caller's Init, which writes to fields that are resolved here.
  item->EnsureAwake();
  take(*item);
  copy.GetTransform().SetLocalScale({1, 1, 1});
  copy.GetTransform().SetLocalPosition({0, 0, 0});
  // The pool keeps every item made, in use or not; Hide changes only the parent.
  pool.emplace_back(item);
  return item;
}

void CyclopediaView::Hide(CyclopediaViewBase& item) {
  plat::Transform* cache = CacheRoot.Get();
  // An item already put away is left alone. This matters in HideAll, where hiding a row also hides
  // its cards and the loop may meet those cards again.
  if (item.GetTransform().Parent() == cache) return;
  // The item cleans up while still in its place, which for a row also sends its cards back.
  item.OnHide();
  if (cache) item.GetTransform().SetParent(cache, false);
  item.GetTransform().SetLocalPosition({0, 0, 0});
}

// Stops the list routines first, so none of them adds items after the page was emptied. Hiding
// only moves items to another parent, so the pools can be walked meanwhile.
void CyclopediaView::HideAll() {
  StopAllRoutines();
  for (auto& [kind, items] : m_Items)
    for (const auto& item : items)
      if (item) Hide(*item.Get());
}

// Finds the unit before or after cur, crossing from one row to the next. The result stays empty at
// either end of the list and when cur is not shown in card.
CyclopediaView::GetNeabyUnitResult CyclopediaView::GetNeabyUnit(CyclopediaViewEmptyCard* card, const cyclopedia::Row& cur, bool next) const {
  GetNeabyUnitResult result;
  const auto it = m_Items.find(ItemKind::EmptyCard);
  if (it == m_Items.end()) return result;
  // Every unit shown, in display order, with its row.
  std::vector<std::pair<const cyclopedia::Row*, CyclopediaViewEmptyCard*>> shown;
  // Pool order matches display order because HideAll frees all rows before a new list, which then
  // takes them again from the front. Rows in the cache have no units and are skipped.
  for (const auto& ref : it->second) {
    auto* row = static_cast<CyclopediaViewEmptyCard*>(ref.Get());
    if (!row || row->m_Info.empty()) continue;
    for (const cyclopedia::Row* unit : row->m_Info) shown.emplace_back(unit, row);
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Both must match, since a unit with several synergies is listed in several rows. The unit is
    // compared by address, so cur has to be the config row itself and not a copy.
    if (shown[i].first != &cur || shown[i].second != card) continue;
    // With rows [A, B] and [C], the next after B is C with the second row, while the one before A
    // stays empty.
    if (next && i + 1 < shown.size()) result = {shown[i + 1].first, shown[i + 1].second};
    if (!next && i > 0) result = {shown[i - 1].first, shown[i - 1].second};
    return result;
  }
  return result;
}
