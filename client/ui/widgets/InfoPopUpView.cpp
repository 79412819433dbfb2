// The tooltip's placements, texts and closing, and the link text's area and click.
#include "client/ui/widgets/InfoPopUpView.h"

#include <algorithm>

#include "client/ui/framework/UIComponents.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/BattleViewSlots.h"
#include "config/TableItem.h"
#include "config/TableSkill.h"
#include "config/TableSynergy.h"
#include "platform/anim/Animation.h"
#include "platform/app/Device.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelExtensions.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

// The position, counting from 1, of the last tier whose required count is above 0.
int TierCount(const TableSynergyData& synergy) {
  const auto& tiers = synergy.Ref().m_TierRequiredNum;
  // Scans from the back, so a gap does not end the count: {2, 4, 0} gives 2, and {2, 0, 6} gives
  // 3.
  for (int i = static_cast<int>(tiers.size()); i > 0; --i)
    if (tiers[i - 1] > 0) return i;
  return 0;
}

}  // namespace

std::string SynergyTierLines(const TableSynergyData& synergy, int colouredTiers) {
  const int n = TierCount(synergy);
  std::string body;
  for (int i = 0; i <= n; ++i) {
    // Each line has its own text key, the description key followed by a number: with two tiers, a
    // key "Desc" reads Desc0, Desc1 and Desc2.
    std::string line = UIUtils::GetText(synergy.Ref().m_Desc + std::to_string(i));
    if (i >= 1 && i <= colouredTiers) line = "<color=#FFDD99>" + line + "</color>";
    if (i > 0) body += "\n";
    body += line;
  }
  return body;
}

void InfoPopUpView::onAwake() {
  UIView::onAwake();
  const plat::Vec2 screen = GetEngine().Service<plat::UISystem>().ScreenSize();
  // The height that decides whether SetPos puts the window above or below its target, in units
  // where a 1080 x 1920 screen is about 1920 high: there it is 0.73 * 1920, about 1402, and on
  // 1080 x 2400 about 1752. A zero width gives 0 instead of a division by zero.
  topDownHeight = screen.x > 0 ? TopDownRatio * (screen.y / screen.x / 1.77777f * 1920) : 0;
  if (BtnBg.Get()) BtnBg->Regist([this](plat::PointerEventData& e) { ClickBg(e); });
}

void InfoPopUpView::SwitchHighlight(bool show, plat::GameObject* highlight) {
  if (show) {
    // At most one highlight is held: the old one goes off before the new one comes on, so moving
    // from cell to cell leaves none lit. Showing with a null highlight just clears the old one.
    if (highlightObj.Get()) highlightObj->SetActive(false);
    highlightObj = highlight;
    if (highlight) highlight->SetActive(true);
  } else {
    if (highlightObj.Get()) highlightObj->SetActive(false);
    highlightObj = nullptr;
  }
}

void InfoPopUpView::SetAnchorPos(int offset) {
  if (AnimWindow.Get()) AnimWindow->Play("InfoPopupIn", 0, 0);
  GetGameObject().SetActive(true);
  if (plat::RectTransform* r = RectWindow.Get()) {
    // The pivot on the upper edge keeps that edge at the fixed spot, so a longer body grows
    // downward.
    r->SetPivot({0.5f, 1});
    r->SetAnchoredPosition(FixedPosition + plat::Vec2{0, static_cast<float>(offset)});
  }
}

void InfoPopUpView::Write(const std::string& title, const std::string& body) {
  if (TextTitle.Get()) TextTitle->SetText(title);
  if (TextContent.Get()) TextContent->SetText(body);
}

void InfoPopUpView::ShowFixed(const QelBrainData_Player* player, const TableSynergyData& synergy, plat::GameObject* highlight,
                              int offset) {
  SetAnchorPos(offset);
  SwitchHighlight(true, highlight);
  // Stays 0 unless the player's agent is the local one, so a missing player or somebody else's
  // synergy shows its tiers without colour.
  int coloured = 0;
  if (player && player->m_ConstData) {
    auto* agent = dynamic_cast<QelAILibVornAgent_Player*>(QelAILibVornAgent::FromAgentObject(player->m_ConstData->m_AgentObject));
    if (agent && agent->IsMe()) coloured = player->GetSynergyTier(synergy.Ref().m_Id);
  }
  Write(UIUtils::GetText(synergy.Ref().m_Name), SynergyTierLines(synergy, coloured));
}

void InfoPopUpView::ShowFixed(const TableSkillData& skill, plat::GameObject* highlight, int offset) {
  ShowFixed(UIUtils::GetText(skill.Ref().Name), UIUtils::GetText(skill.Ref().Describe), highlight, offset);
}

void InfoPopUpView::ShowFixed(const TableItemData& item, plat::GameObject* highlight, int offset) {
  ShowFixed(UIUtils::GetText(item.Ref().m_NameId), UIUtils::GetText(item.Ref().m_DesId), highlight, offset);
}

void InfoPopUpView::ShowFixed(const std::string& title, const std::string& body, plat::GameObject* highlight, int offset) {
  SetAnchorPos(offset);
  SwitchHighlight(true, highlight);
  Write(title, body);
}

void InfoPopUpView::Show(const TableSynergyData& synergy, plat::Transform& target, plat::GameObject* highlight, int offset) {
  // Beside a target the body is the text under the description key itself, not the numbered tier
  // lines that ShowFixed builds.
  Show(UIUtils::GetText(synergy.Ref().m_Name), UIUtils::GetText(synergy.Ref().m_Desc), target.Position(), highlight, offset);
}
void InfoPopUpView::Show(const TableSkillData& skill, plat::Transform& target, plat::GameObject* highlight, int offset) {
  Show(UIUtils::GetText(skill.Ref().Name), UIUtils::GetText(skill.Ref().Describe), target.Position(), highlight, offset);
}
void InfoPopUpView::Show(const TableItemData& item, plat::Transform& target, plat::GameObject* highlight, int offset) {
  Show(UIUtils::GetText(item.Ref().m_NameId), UIUtils::GetText(item.Ref().m_DesId), target.Position(), highlight, offset);
}
void InfoPopUpView::Show(const std::string& title, const std::string& body, plat::Transform& target,
                         plat::GameObject* highlight, int offset) {
  Show(title, body, target.Position(), highlight, offset);
}
void InfoPopUpView::Show(const std::string& title, const std::string& body, plat::Vec3 point, plat::GameObject* highlight,
                         int offset) {
  GetGameObject().SetActive(true);
  // SetPos waits a frame before it moves the window, so the title and body written below are
  // already in place when it does.
  StartRoutine("SetPos", SetPos(point, offset));
  SwitchHighlight(true, highlight);
  Write(title, body);
}

// The parameters are taken by value because the coroutine outlives the call that started it; a
// reference to the caller's point could dangle after the wait.
plat::Routine InfoPopUpView::SetPos(plat::Vec3 point, int offset) {
  GetGameObject().SetActive(true);
  co_await plat::NextFrame();
  // Fetched after the wait, since the window may have gone in the meantime.
  plat::RectTransform* r = RectWindow.Get();
  if (!r) co_return;
  // Takes over just the target's height: the world position is set first, then the local x and z
  // are zeroed, which leaves the window centred on its parent's axis.
  r->SetPosition({0, point.y, point.z});
  r->SetLocalPosition({0, r->LocalPosition().y, 0});
  const plat::Vec2 a = r->AnchoredPosition();
  float o = static_cast<float>(offset);
  // A low target gets the window above it, a high one below it, so that it stays on the screen.
  // The pivots lie outside the window and leave a gap of 0.3 of its height: a window 200 high
  // starts 60 from the point, and an offset of 20 makes that 80 in either direction, which is why
  // the sign flips.
  if (a.y < topDownHeight) {
    r->SetPivot({0.5f, -0.3f});
  } else {
    r->SetPivot({0.5f, 1.3f});
    o = -o;
  }
  r->SetAnchoredPosition(a + plat::Vec2{0, o});
}

void InfoPopUpView::Close() {
  // Done while the view still holds the highlight; closing alone would leave the object in the
  // battle view lit.
  SwitchHighlight(false, nullptr);
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance<InfoPopUpView>();
  if (QelExtensions::HandleEvent) {
    // From here on no member of the view is used, so the event goes out even if the closing
    // destroyed it. It carries the watched player's brain id, or 0 without a level.
    const QelAILibVornAgent_Level* level = QelAILibVornAgent_Level::Instance();
    QelExtensions::HandleEvent(QelDelegateCenter::Event::CloseSynergies, std::any(), std::any(),
                               level ? level->CurWatchingPlayerBrainId() : 0, 0, 0);
  }
}

void InfoPopUpView::ClickBg(plat::PointerEventData& e) {
  plat::GameObject* battle = BattleViewSlots::View();
  // Without a battle view the click is ignored and the tooltip stays open.
  if (!battle) return;
  auto* raycaster = battle->GetComponent<plat::GraphicRaycaster>();
  if (raycaster) {
    // The background receives the click in place of the synergy cells, so the same point is cast
    // again through the battle view to find a cell there.
    for (const plat::RaycastResult& hit : raycaster->Raycast(e.m_Position)) {
      plat::GameObject* o = hit.m_GameObject.Get();
      // The cell's button is recognised by its object name and the cell is its parent, so renaming
      // or regrouping them breaks switching from one synergy to another.
      if (!o || o->Name() != "SynergyButton") continue;
      plat::Transform* parent = o->GetTransform().Parent();
      // When the cell takes the click the tooltip stays open; if it declines, the break leads to
      // Close and no further hit is tried.
      if (parent && BattleViewSlots::ClickSynergyCell && BattleViewSlots::ClickSynergyCell(parent->GetGameObject())) return;
      break;
    }
  }
  Close();
}

// ---- InfoText ----

void InfoText::Bounds2D::AddPoint(plat::Vec2 p) {
  // The box starts inverted, from +infinity to -infinity, so the first point sets both corners.
  min = {std::min(min.x, p.x), std::min(min.y, p.y)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y)};
}

std::string InfoText::LaidOutText() const {
  std::string s = GetText();
  // Removes each bracket, paired or not, from a copy; GetText still returns them.
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '[' || c == ']'; }), s.end());
  return s;
}

void InfoText::RebuildLinks() {
  const std::vector<plat::CharInfo> chars = Characters();
  if (chars.empty()) return;
  // A text of fewer than ten characters takes its first one.
  const std::size_t idx = chars.size() >= 10 ? chars.size() - 10 : 0;
  // The tenth character from the end marks the link's line: of 50 characters it is index 40.
  const float y = chars[idx].m_Position.y;
  const float h = LineHeight();
  const plat::Vec2 screen = GetEngine().Service<plat::UISystem>().ScreenSize();
  // Applies to screens wider than 9:16: 1536 x 2048 gives 2048 / 1920, about 1.07.
  if (screen.y > 0 && screen.x / screen.y > 0.5625f) ratio = screen.y / 1920;
  Bounds2D box;
  // With ratio 1, a line height of 20 and y = -100, the area runs from -140 to -40.
  box.AddPoint({-500, y - 2 * ratio * h});
  box.AddPoint({300, y + 3 * ratio * h});
  // The one area has index 0, so OnPointerClick pairs it with the first link.
  bounds.assign(1, box);
}

std::string InfoText::LayoutKey() const {
  const plat::Vec2 size = Rect().Size();
  const plat::Vec2 screen = GetEngine().Service<plat::UISystem>().ScreenSize();
  std::string key = LaidOutText();
  for (float v : {size.x, size.y, screen.x, screen.y, static_cast<float>(m_FontSize), m_LineSpacing,
                  static_cast<float>(m_Bold), static_cast<float>(m_Alignment), static_cast<float>(m_HorizontalOverflow)}) {
    // The separator keeps neighbouring values apart: without it, a text ending in a digit could
    // run into the width and give the same key as another layout.
    key.push_back('|');
    key.append(std::to_string(v));
  }
  return key;
}

void InfoText::Draw(std::vector<plat::UIDrawItem>& out, float alpha) {
  // A key contains separators and so is never empty, which makes the first drawing build the area.
  if (std::string key = LayoutKey(); key != m_LinksBuiltFor) {
    RebuildLinks();
    m_LinksBuiltFor = std::move(key);
  }
  plat::Text::Draw(out, alpha);
}

void InfoText::OnPointerClick(plat::PointerEventData& e) {
  plat::Camera* cam = plat::Camera::Main(GetEngine());
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    plat::Vec2 local;
    if (!plat::ScreenPointToLocal(Rect(), e.m_Position, cam, local)) continue;
    // The area's height was built with the ratio, so the click's y is scaled by it before the
    // comparison.
    local.y *= ratio;
    // Points on the edge count as outside, and an area without a link of the same index does
    // nothing.
    if (!bounds[i].Inside(local) || i >= _links.size()) continue;
    plat::Log::Info(_links[i]);
    GetEngine().Service<plat::Device>().OpenUrl(_links[i]);
  }
}
