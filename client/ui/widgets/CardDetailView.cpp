// The unit detail window: filling it from the unit's rows, the mastery bar, star toggles with a
// lit or unlit model, tabs, arrows through the encyclopaedia and closing back where it came from.
#include "client/ui/widgets/CardDetailView.h"

#include <cstdio>

#include "client/services/data/CommonManager.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/CardDisplayer.h"
#include "client/ui/widgets/InfoPopUpView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableSkill.h"
#include "config/TableSynergy.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace {

// Runs the unit detail window: SetUnitData fills it from a unit's table rows, picks the star the
// mastery allows and ends on the skill tab. Star toggles rebuild the model and decide whether it
// is lit, and the arrows swap in a neighbouring unit through the same SetUnitData. The window acts
// on the home screen only through the s_Home slots. The lighting is shared static state, darkened
// for a star not yet reached and restored when the window is disabled. This helper lets templates
// leave out text fields.
void SetText(plat::Text* t, const std::string& s) {
  if (t) t->SetText(s);
}

// Returns null when the unit has no row for that level, so callers must check.
const TableUnit::TableUnitData* Level(int id, int level) {
  return ConfigLibInterface::Instance().GetTableUnit().GetUnitData(id, level);
}

const plat::Color kSelectedTab{1, 0.82f, 0.3f, 1};

}  // namespace

// Seven significant digits hide single-precision noise, so 0.1f prints as "0.1". From ten million
// up the format turns to an exponent: 12345678 gives "1.234568e+07".
std::string GeneralNumber(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

// The bar has two stretches, 0 to 3 and then six more steps. Level 2 gives "2 / 3", level 5 gives
// "2 / 6" at a third full, and anything above 9 stays at "6 / 6". Only level 3 depends on
// hardcore: it shows either the full first stretch or the empty second one.
MasteryProgress MasteryBar(int m, bool hardcore) {
  if (m < 3) return {std::to_string(m) + " / 3", static_cast<float>(m) / 3};
  if (m == 3) return hardcore ? MasteryProgress{"0 / 6", 0} : MasteryProgress{"3 / 3", 1};
  if (m <= 9) return {std::to_string(m - 3) + " / 6", static_cast<float>(m - 3) / 6};
  return {"6 / 6", 1};
}

void CardDetailView::onAwake() {
  UIView::onAwake();
  // Remembers the ambient colours found on waking, which EnableLight(true) puts back later.
  m_Ambient = s_Ambient;
  if (auto* canvas = GetGameObject().GetComponent<plat::Canvas>()) canvas->SetPlaneDistance(4);
  if (BtnClose.Get()) BtnClose->m_OnClick.AddListener([this] { OnClickBtnClose(); });
  for (int i = 0; i < 5; ++i)
    if (BtnDesc[i].Get()) BtnDesc[i]->m_OnClick.AddListener([this, i] { OnClickBtnDesc(i); });
  // Toggle indexes start at 0 and stars at 1, hence the i + 1.
  for (int i = 0; i < 3; ++i)
    if (TglLv[i].Get()) TglLv[i]->m_OnClick.AddListener([this, i] { OnTglStar(i + 1); });
  if (BtnLeft.Get()) BtnLeft->m_OnClick.AddListener([this] { Step(false); });
  if (BtnRight.Get()) BtnRight->m_OnClick.AddListener([this] { Step(true); });
  // Tab 0 is the stats tab and has the same caption for every unit, so it is set once here;
  // SetUnitData fills only tabs 1 to 4.
  SetText(BtnTexts[0].Get(), UIUtils::GetText(TextIdx::MainUI_State));
}

void CardDetailView::OnDisable() {
  UIView::OnDisable();
  // Without this, hiding the window on an unreached star would leave the shared lighting dark.
  EnableLight(true);
}

// Keeps a pointer to the row, not a copy, so the table row must outlive its use here. A null
// holder means there is no list to walk through, and both arrows are hidden.
void CardDetailView::SetUnitData(const TableUnit::TableUnitData& row, CyclopediaViewEmptyCard* holder) {
  m_UnitData = &row;
  m_Parent = holder;
  const auto& r = row.Ref();
  if (BtnLeft.Get()) BtnLeft->GetGameObject().SetActive(holder != nullptr);
  if (BtnRight.Get()) BtnRight->GetGameObject().SetActive(holder != nullptr);
  const std::string id = std::to_string(r.m_Id);
  SetText(TxtTitle.Get(), UIUtils::GetText("Unit_Name_" + id));
  SetText(TxtUnitQuote.Get(), UIUtils::GetText("Unit_Quote_" + id));
  SetText(TxtHeroTitle.Get(), UIUtils::GetText("Unit_Title_" + id));
  // Qualities start at 1 and index TitleColors at quality - 1; one outside the list keeps the
  // previous title colours.
  if (r.m_Quality >= 1 && r.m_Quality <= static_cast<int>(TitleColors.size())) {
    if (TitleOutline.Get()) TitleOutline->m_EffectColor = TitleColors[r.m_Quality - 1];
    if (TitleShadow.Get()) TitleShadow->m_EffectColor = TitleColors[r.m_Quality - 1];
  }
  SetText(TxtCoinNum.Get(), std::to_string(r.m_Cost));
  // The call writes the reached star into this variable and returns the mastery level used for the
  // bar.
  int star = 1;
  const int m = CommonManager::Instance().GetChampionMasteryLevel(r.m_Id, star);
  // Must come after m_UnitData is set, since the model is built from it.
  OnTglStar(star);
  const MasteryProgress bar = MasteryBar(m, s_Home.m_Hardcore && s_Home.m_Hardcore());
  SetText(SliderStarText.Get(), bar.m_Text);
  if (SliderStar.Get()) SliderStar->SetValueWithoutNotify(bar.m_Value);

  // Synergy tabs: three fill tabs 1 to 3; fewer end at tab 3 (tab 1 hidden for two).
  const auto& specs = r.m_UnitSpec;
  const int n = static_cast<int>(std::min<std::size_t>(specs.size(), 3));
  // One synergy gives first = 3, so only tab 3 shows. None gives 4, which hides all three tabs and
  // leaves the loop below nothing to do.
  const int first = 4 - n;
  for (int tab = 1; tab <= 3; ++tab)
    if (BtnDesc[tab].Get()) BtnDesc[tab]->GetGameObject().SetActive(tab >= first);
  plat::Resources& resources = GetEngine().Service<plat::Resources>();
  // With four synergies, tabs 1, 2 and 3 take indexes 0, 1 and 3.
  for (int i = 0; i < n; ++i) {
    const int tab = first + i;
    // More than three synergies: the last one goes into tab 3.
    const eUnitSpec spec = (i == n - 1) ? specs.back() : specs[i];
    // Stored by tab number, so OnClickBtnDesc can look it up directly; entry 0 stays unused.
    specInfos[tab] = spec;
    if (const TableSynergyData* s = ConfigLibInterface::Instance().GetSynergyData(spec)) {
      if (BtnIcons[tab].Get()) BtnIcons[tab]->SetSprite(resources.Load<plat::Sprite>("Icon/Card/" + s->Ref().m_Icon));
      SetText(BtnTexts[tab].Get(), UIUtils::GetText(s->Ref().m_Name));
    }
  }
  if (const TableSkillData* skill = ConfigLibInterface::Instance().GetSkillData(r.m_SkillId, 1)) {
    if (BtnIcons[4].Get()) BtnIcons[4]->SetSprite(resources.Load<plat::Sprite>("Icon/skill/" + skill->Ref().IconName));
    SetText(BtnTexts[4].Get(), UIUtils::GetText(skill->Ref().Name));
  }
  const TableUnit::TableUnitData* l2 = Level(r.m_Id, 2);
  const TableUnit::TableUnitData* l3 = Level(r.m_Id, 3);
  // A missing level shows as a dash, so a unit with health 500 and 900 but no third level reads
  // "500/900/-".
  auto hp = [](const TableUnit::TableUnitData* x) { return x ? GeneralNumber(x->Ref().m_HP) : std::string("-"); };
  auto dmg = [](const TableUnit::TableUnitData* x) {
    return x ? GeneralNumber(x->Ref().m_PhysicPower_Low) + "-" + GeneralNumber(x->Ref().m_PhysicPower_High) : std::string("-");
  };
  SetText(TxtHp.Get(), hp(&row) + "/" + hp(l2) + "/" + hp(l3));
  SetText(TxtDamagePower.Get(), dmg(&row) + "/" + dmg(l2) + "/" + dmg(l3));
  // Resistances are stored as fractions and shown as percentages: 0.25 becomes 25.
  SetText(TxtMagBlock.Get(), GeneralNumber(r.m_MagicResist * 100));
  SetText(TxtPhyBlock.Get(), GeneralNumber(r.m_PhysicResist * 100));
  SetText(TxtAtkInterval.Get(), GeneralNumber(r.m_AtkInterval));
  SetText(TxtAtkRange.Get(), GeneralNumber(r.m_AtkRange));
  OnClickBtnDesc(4);
}

// A star outside 1 to 3 leaves the toggles as they are, but the model is still rebuilt with it.
void CardDetailView::OnTglStar(int star) {
  if (star >= 1 && star <= 3) {
    for (int i = 0; i < 3; ++i) {
      const bool on = i == star - 1;
      if (TxtLv[i].Get()) TxtLv[i]->SetColor(on ? plat::Color{0, 0, 0, 1} : plat::Color::White());
      if (TglLv[i].Get())
        if (plat::Transform* check = TglLv[i]->GetTransform().Find("Background/Checkmark"))
          if (auto* img = check->GetGameObject().GetComponent<plat::Image>()) img->SetEnabled(on);
    }
  }
  // Before a unit is set, only the toggles change.
  if (!m_UnitData) return;
  // The old model is taken down with the star it was built for, so m_Star may change only
  // afterwards.
  if (m_3DModel.Get()) UIModelUtility::Destruct3DModel(*m_UnitData, m_3DModel, m_3DModelParticles, m_Star);
  if (m_3DRoot.Get()) UIModelUtility::Construct3DModel(*m_UnitData, *m_3DRoot, m_3DModel, m_3DModelParticles, star);
  m_Star = star;
  int s = 1;
  CommonManager::Instance().GetChampionMasteryLevel(m_UnitData->Ref().m_Id, s);
  // If the mastery has reached star 2, stars 1 and 2 are lit, while star 3 is dark and shows the
  // unlock button.
  EnableLight(s >= m_Star);
  if (BtnUnlock.Get()) BtnUnlock->GetGameObject().SetActive(s < m_Star);
}

void CardDetailView::EnableLight(bool on) {
  m_LightsOn = on;
  // An empty m_HomeExists slot counts as the home screen being there; the lights are switched only
  // if it is.
  if (s_Home.m_EnableLights && (!s_Home.m_HomeExists || s_Home.m_HomeExists())) s_Home.m_EnableLights(on);
  s_Ambient = on ? m_Ambient : std::array<plat::Color, 3>{plat::Color{0, 0, 0, 1}, plat::Color{0, 0, 0, 1}, plat::Color{0, 0, 0, 1}};
}

void CardDetailView::OnClickBtnDesc(int index) {
  for (int i = 0; i < 5; ++i) {
    if (BtnTexts[i].Get()) BtnTexts[i]->SetColor(i == index ? kSelectedTab : plat::Color::White());
    if (BtnArrows[i].Get()) BtnArrows[i]->SetActive(i == index);
  }
  // Tab 0 shows the stats panel, and the other tabs share the info panel.
  if (CardStats.Get()) CardStats->SetActive(index == 0);
  if (CardInfos.Get()) CardInfos->SetActive(index != 0);
  // Only the shared title and body change here. If the synergy or skill has no row, the earlier
  // text stays.
  if (index >= 1 && index <= 3) {
    ShowSpec(specInfos[index], TxtDescTitle.Get(), TxtDescDetail.Get());
  } else if (index == 4 && m_UnitData) {
    if (const TableSkillData* skill = ConfigLibInterface::Instance().GetSkillData(m_UnitData->Ref().m_SkillId, 1)) {
      SetText(TxtDescTitle.Get(), UIUtils::GetText(skill->Ref().Name));
      SetText(TxtDescDetail.Get(), UIUtils::GetText(skill->Ref().Describe));
    }
  }
}

void CardDetailView::ShowSpec(eUnitSpec synergy, plat::Text* title, plat::Text* body) {
  const TableSynergyData* s = ConfigLibInterface::Instance().GetSynergyData(synergy);
  if (!s) return;
  SetText(title, UIUtils::GetText(s->Ref().m_Name));
  SetText(body, SynergyTierLines(*s, 0));
}

void CardDetailView::Step(bool next) {
  // Does nothing without a neighbour slot or a unit; a null unit in the answer marks an end of the
  // list and keeps the current one.
  if (!s_Home.m_NeighbourUnit || !m_UnitData) return;
  const Neighbour to = s_Home.m_NeighbourUnit(m_Parent, *m_UnitData, next);
  if (!to.m_Unit) return;
  // Done before SetUnitData, which replaces m_UnitData first, so the old model is still taken down
  // with its own row and star.
  UIModelUtility::Destruct3DModel(*m_UnitData, m_3DModel, m_3DModelParticles, m_Star);
  // The neighbour's row becomes the new holder, so the next step starts from there.
  SetUnitData(*to.m_Unit, to.m_Row);
}

void CardDetailView::OnClickBtnClose() {
  if (m_UnitData) UIModelUtility::Destruct3DModel(*m_UnitData, m_3DModel, m_3DModelParticles, m_Star);
  GetGameObject().SetActive(false);
  const bool home = !s_Home.m_HomeExists || s_Home.m_HomeExists();
  // The static flag says where the window was opened from: the home view if set, otherwise the
  // encyclopaedia.
  if (IsHomeViewShow) {
    CommonManager& common = CommonManager::Instance();
    // Both shared values change before the home slots run, so those already see the new ones.
    common.CurrentUintId -= 1;
    common.ModleChangeTime = 0;
    if (home && s_Home.m_ReenableModelDetail) s_Home.m_ReenableModelDetail();
    if (home && s_Home.m_SwitchHomeView) s_Home.m_SwitchHomeView(true);
  } else {
    // The cards and the shadow are restored even without a home screen; only the view switch needs
    // one.
    if (s_Home.m_ShowEncyclopaediaModels) s_Home.m_ShowEncyclopaediaModels(true);
    if (s_Home.m_ShowHomeViewShadow) s_Home.m_ShowHomeViewShadow(-100);
    if (home && s_Home.m_SwitchCyclopediaView) s_Home.m_SwitchCyclopediaView(true);
  }
  // Reset on each close, so the flag has to be set again for the next opening from the home view.
  IsHomeViewShow = false;
}

// A visible window closes itself; a hidden one passes the key to the home screen. The result is
// true either way, and the home slot's own answer is ignored.
bool CardDetailView::HandleEscape() {
  if (GetGameObject().ActiveInHierarchy()) {
    OnClickBtnClose();
  } else if (s_Home.m_HomeEscape) {
    s_Home.m_HomeEscape();
  }
  return true;
}
