// The head-up layer: widget pools, following by the main camera's viewport projection, the
// status events of board widgets, synergy rows and critical numbers.
#include "client/ui/widgets/FloatingView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "client/ui/widgets/BattleViewSlots.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITweens.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

// Keeps pooled widgets standing over 3D objects. getOrCreateWidget takes one from its type's pool
// or copies a template; m_Owned keeps each widget made for the view's whole life, while the two
// maps, the popup list and the pools hold plain pointers to them. Each frame onUpdate refreshes
// the canvas size and lets the widgets in use project the position they follow. Status events find
// a board widget by brain id through HandleStatusEvt. Removal hides a widget and pools it, so what
// an earlier use left stays until Init or a setter overwrites it.
template <class T>
T* Child(plat::GameObject& root, const std::string& path) {
  plat::Transform* t = root.GetTransform().Find(path);
  return t ? t->GetGameObject().template GetComponent<T>() : nullptr;
}

void Show(plat::Component* c, bool on) {
  if (c) c->GetGameObject().SetActive(on);
}
// Switches the parent object, so a bar goes together with its frame and not just its fill image.
void ShowParent(plat::Component* c, bool on) {
  if (c && c->GetTransform().Parent()) c->GetTransform().Parent()->GetGameObject().SetActive(on);
}
void SetFill(plat::Image* image, float v) {
  if (image) image->SetFillAmount(v);
}
const plat::Color kGrey{0.5f, 0.5f, 0.5f, 1};

plat::CosmeticRandom& PopupRandom() {
  static plat::CosmeticRandom random;
  return random;
}

const TableSynergyData* SynergyRow(eUnitSpec spec) { return ConfigLibInterface::Instance().GetSynergyData(spec); }

}  // namespace

// The negated test also catches a NaN maximum. The result isn't clamped: 150 of 100 gives 1.5.
float BarFill(float current, float maximum) {
  if (!(maximum > 0)) return 0;
  return current / maximum;
}

// ---- FloatingWidget ----

FloatingView::FloatingWidget::FloatingWidget(plat::GameObject& root, plat::Vec2 canvasSize)
    : m_goRoot(&root), m_v2CanvasSize(canvasSize) {}

// Height 2 at y scale 1.5 raises by 3. Doesn't test the followed object, so callers must do so
// first, as both Update methods do.
plat::Vec3 FloatingView::FloatingWidget::Raised(float height) const {
  plat::Transform* t = m_boundTran.Get();
  return t->Position() + t->Up() * (height * t->LocalScale().y);
}

// Moves the viewport's origin to the canvas centre and scales to canvas units: x 0.75 on a width
// of 1920 gives 480. Without a camera it returns the root's own position, so a widget placed by
// its root stays where it is.
plat::Vec3 FloatingView::FloatingWidget::Project(plat::Vec3 world) const {
  plat::Camera* cam = m_Camera.Get() ? m_Camera.Get() : plat::Camera::Main(m_goRoot->GetEngine());
  if (!cam) return m_goRoot->GetTransform().LocalPosition();
  const plat::Vec3 v = cam->WorldToViewportPoint(world);
  return {(v.x - 0.5f) * m_v2CanvasSize.x, (v.y - 0.5f) * m_v2CanvasSize.y, v.z};
}

void FloatingView::FloatingWidget::Update() {
  if (!m_boundTran.Get() || !m_goRoot.Get()) return;
  // Only the offset's y counts; x and z are not used.
  m_goRoot->GetTransform().SetLocalPosition(Project(Raised(m_v3Offset.y)));
}

void FloatingView::FloatingWidget::Init(plat::Transform* follow, plat::Vec3 offset, int lv, int cardId,
                                        const std::vector<std::shared_ptr<plat::Sprite>>&) {
  m_boundTran = follow;
  m_v3Offset = offset;
  m_iLv = lv;
  m_CardId = cardId;
}

void FloatingView::FloatingWidget::SetVisible(bool visible) {
  if (m_goRoot.Get()) m_goRoot->SetActive(visible);
}

// Hides the row only; a momentary showing still counts as running.
void FloatingView::FloatingWidget::CloseSynergies() {
  if (m_synergyRoot.Get()) m_synergyRoot->SetActive(false);
}

// Clearing the flag makes a waiting MomentaryRoutine stop at its next check. That routine then no
// longer closes the highlights, so they are closed here.
void FloatingView::FloatingWidget::CloseSynergyMomentarily() {
  isShowingMomentarily = false;
  if (BattleViewSlots::SynergyCloseHighlights) BattleViewSlots::SynergyCloseHighlights();
}

plat::Image* FloatingView::FloatingWidget::GetSynergyIcon(int idx) const {
  return idx >= 0 && idx < 3 ? m_synergyIcons[idx].Get() : nullptr;
}

// Looks up SynIcon1 to SynIcon3 into slots 0 to 2. A missing icon leaves its slot empty, and a
// missing row leaves m_synergyRoot empty, which turns ShowSynergies into a no-op.
void FloatingView::FloatingWidget::initSynergy() {
  plat::Transform* row = m_goRoot->GetTransform().Find("Synergyicons");
  if (!row) return;
  m_synergyRoot = &row->GetGameObject();
  m_synergyGroup = row->GetGameObject().GetComponent<plat::CanvasGroup>();
  for (int i = 0; i < 3; ++i) {
    plat::Transform* icon = row->Find("SynIcon" + std::to_string(i + 1));
    if (!icon) continue;
    m_synergyIcons[i] = icon->GetGameObject().GetComponent<plat::Image>();
    m_synergyLights[i] = Child<plat::Image>(icon->GetGameObject(), "light");
  }
}

void FloatingView::FloatingWidget::ShowSynergies(const TableUnit::TableUnitData& unit, const TableSynergyData* target) {
  if (!m_synergyRoot.Get()) return;
  // MomentaryRoutine may have left the group faded out, and an active row would then still be
  // invisible.
  if (m_synergyGroup.Get()) m_synergyGroup->SetAlpha(1);
  m_synergyRoot->SetActive(true);
  // The row is reused: a unit with one synergy must not show the second and third icons of the
  // unit before it.
  for (auto& icon : m_synergyIcons) Show(icon.Get(), false);
  plat::Resources& resources = m_goRoot->GetEngine().Service<plat::Resources>();
  // A row of more than three synergies shows its first three.
  const auto& specs = unit.Ref().m_UnitSpec;
  for (std::size_t i = 0; i < specs.size() && i < 3; ++i) {
    plat::Image* icon = m_synergyIcons[i].Get();
    if (!icon) continue;
    icon->GetGameObject().SetActive(true);
    if (const TableSynergyData* row = SynergyRow(specs[i]))
      icon->SetSprite(resources.Load<plat::Sprite>("Icon/Card/" + row->Ref().m_Icon));
    // Without a target no light is on, yet each icon is white; grey marks only the icons that
    // don't match a given target.
    const bool lit = target && specs[i] == target->Ref().m_Id;
    if (plat::Image* light = m_synergyLights[i].Get()) light->SetEnabled(lit);
    icon->SetColor(!target || lit ? plat::Color::White() : kGrey);
  }
}

// ---- BoardStatus ----

FloatingView::BoardStatus::BoardStatus(plat::GameObject& root, plat::Vec2 canvasSize) : FloatingWidget(root, canvasSize) {
  // A child the template lacks leaves an empty reference, which the setters below skip.
  m_imgLevelbg = Child<plat::Image>(root, "starlevelbg");
  m_imgHp = Child<plat::Image>(root, "hp/HealthBar");
  m_imgMp = Child<plat::Image>(root, "mp/ManaBar");
  m_imgChannel = Child<plat::Image>(root, "channel/ChannelBar");
  m_imgStar2 = Child<plat::Image>(root, "Lv2");
  m_imgStar3 = Child<plat::Image>(root, "Lv3");
  m_imgStar1 = Child<plat::Image>(root, "Lv1");
  initSynergy();
}

// Puts a reused widget back to full HP and no mana; a channel value of 1 hides the channel bar.
void FloatingView::BoardStatus::Init(plat::Transform* follow, plat::Vec3 offset, int lv, int cardId,
                                     const std::vector<std::shared_ptr<plat::Sprite>>& lvBgSprites) {
  FloatingWidget::Init(follow, offset, lv, cardId, lvBgSprites);
  SetHp(1);
  SetMp(0);
  SetChannel(1);
  if (plat::Image* bg = m_imgLevelbg.Get()) {
    // Level 2 takes sprite 0 and level 3 sprite 1. Level 1, or a level past the end of the list,
    // has no background. The max keeps a low level from wrapping to a huge index.
    const std::size_t entry = static_cast<std::size_t>(std::max(lv - 2, 0));
    if (lv > 1 && entry < lvBgSprites.size()) {
      bg->SetSprite(lvBgSprites[entry]);
      bg->SetEnabled(true);
    } else {
      bg->SetEnabled(false);
    }
  }
}

void FloatingView::BoardStatus::SetHp(float v) { SetFill(m_imgHp.Get(), v); }
void FloatingView::BoardStatus::SetMp(float v) { SetFill(m_imgMp.Get(), v); }
void FloatingView::BoardStatus::SetChannel(float v) {
  SetFill(m_imgChannel.Get(), v);
  ShowParent(m_imgChannel.Get(), v < 1);
}
void FloatingView::BoardStatus::SetBarSprite(std::shared_ptr<plat::Sprite> sprite) {
  if (m_imgHp.Get()) m_imgHp->SetSprite(std::move(sprite));
}

// Reads the level and card id that Init stored, so it must run after Init.
void FloatingView::BoardStatus::ShowLv(bool b) {
  ShowParent(m_imgHp.Get(), !b);
  // Cards with an id above 9999 have no mana bar, even while the bars are shown.
  ShowParent(m_imgMp.Get(), !b && m_CardId <= 9999);
  Show(m_imgStar2.Get(), b && m_iLv == 2);
  Show(m_imgStar3.Get(), b && m_iLv == 3);
  Show(m_imgStar1.Get(), false);
  if (m_imgLevelbg.Get()) m_imgLevelbg->SetEnabled(!b && m_iLv > 1);
}

// Shows the star of the level passed in, without storing it in m_iLv and without touching the
// bars.
void FloatingView::BoardStatus::ShowLvStar(int lv) {
  if (m_imgLevelbg.Get()) m_imgLevelbg->SetEnabled(false);
  Show(m_imgStar2.Get(), lv == 2);
  Show(m_imgStar3.Get(), lv == 3);
  Show(m_imgStar1.Get(), false);
}

// ---- BenchStatus ----

FloatingView::BenchStatus::BenchStatus(plat::GameObject& root, plat::Vec2 canvasSize) : FloatingWidget(root, canvasSize) {
  auto find = [&](const char* n) { return root.GetTransform().Find(n); };
  m_tranStacking = find("stackNum");
  m_tranStar_2 = find("Lv2");
  m_tranStar_3 = find("Lv3");
  m_tranStar_1 = find("Lv1");
  initSynergy();
}

void FloatingView::BenchStatus::Init(plat::Transform* follow, plat::Vec3 offset, int lv, int cardId,
                                     const std::vector<std::shared_ptr<plat::Sprite>>& lvBgSprites) {
  FloatingWidget::Init(follow, offset, lv, cardId, lvBgSprites);
  auto show = [](plat::Transform* t, bool on) {
    if (t) t->GetGameObject().SetActive(on);
  };
  show(m_tranStar_1.Get(), false);
  show(m_tranStar_2.Get(), lv == 2);
  show(m_tranStar_3.Get(), lv == 3);
  // Kept for the stack marker, which stays where the model stood at Init while the stars follow
  // the model.
  m_v3OriPos = follow ? follow->Position() : plat::Vec3{};
}

// Only switches the marker, shown from 2 up; the number isn't written into it here.
void FloatingView::BenchStatus::SetStackNum(int n) {
  m_iStackNum = n;
  if (m_tranStacking.Get()) m_tranStacking->GetGameObject().SetActive(n > 1);
}

void FloatingView::BenchStatus::Update() {
  if (!m_boundTran.Get()) return;
  // Parts are placed in the root's space: the root itself stays at the view's centre.
  const plat::Vec3 rootAt = m_goRoot->GetTransform().LocalPosition();
  // Project answers in the view's space, so the root's position is taken off to get the part's
  // place under the root. This holds while the root is neither turned nor scaled.
  auto place = [&](plat::Transform* t, plat::Vec3 world) {
    if (t) t->SetLocalPosition(Project(world) - rootAt);
  };
  // At level 1 Init has hidden the stars, so there is nothing to place.
  if (m_iLv > 1) {
    const plat::Vec3 at = Raised(m_v3Offset.y);
    place(m_tranStar_1.Get(), at);
    place(m_tranStar_2.Get(), at);
    place(m_tranStar_3.Get(), at);
  }
  if (m_iStackNum > 1) place(m_tranStacking.Get(), m_v3OriPos);
  if (m_showSynergy && m_synergyRoot.Get()) place(&m_synergyRoot->GetTransform(), Raised(m_v3Offset.y - 0.25f));
}

// Update places the row only while m_showSynergy is set. A card without a table row at its level
// has its icons closed even when show is true.
void FloatingView::BenchStatus::SwitchSynergy(bool show, const TableSynergyData* target) {
  m_showSynergy = show;
  const TableUnit::TableUnitData* row =
      show ? ConfigLibInterface::Instance().GetTableUnit().GetUnitData(m_CardId, m_iLv) : nullptr;
  if (row) {
    ShowSynergies(*row, target);
  } else {
    CloseSynergies();
  }
}

// ---- CriticalPopup ----

FloatingView::CriticalPopup::CriticalPopup(plat::GameObject& root, plat::Vec2 canvasSize) : FloatingWidget(root, canvasSize) {
  root.GetTransform().SetLocalScale({1, 1, 1});
  m_destinations = root.GetTransform().Find("Destinations");
  m_txtPopup = Child<plat::Text>(root, "Text");
}

void FloatingView::CriticalPopup::Init(plat::Transform* follow, float damage, float height, std::function<void()> onEnd) {
  // The popup keeps whatever level and card id it had, as it shows neither.
  FloatingWidget::Init(follow, {0, height, 0}, m_iLv, m_CardId, {});
  plat::Text* text = m_txtPopup.Get();
  // With nothing to animate the end call runs at once, inside Init, so the caller must be ready
  // for it by then.
  if (!text) {
    if (onEnd) onEnd();
    return;
  }
  // A reused text was left faded and moved by its last run. Old tweens are stopped first, so that
  // they can't work against the position and alpha set here.
  plat::KillTweens(*text);
  text->GetTransform().SetLocalPosition({});
  plat::Color c = text->GetColor();
  c.a = 1;
  text->SetColor(c);
  // Truncated toward zero, kept inside the 32-bit range.
  const double whole = std::isfinite(damage) ? std::trunc(static_cast<double>(damage)) : 0.0;
  // 12.9 shows 12, 3e9 shows 2147483647, and NaN or infinity has already become 0. The limits are
  // compared as doubles because a float can't hold the upper one exactly, and casting a value out
  // of range is undefined.
  const double limited = std::clamp(whole, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                    static_cast<double>(std::numeric_limits<std::int32_t>::max()));
  text->SetText(std::to_string(static_cast<std::int32_t>(limited)));
  // Without destinations the number jumps in place.
  plat::Vec3 to{};
  if (plat::Transform* d = m_destinations.Get(); d && d->ChildCount() > 0)
    to = d->Child(PopupRandom().Range(0, d->ChildCount()))->LocalPosition();
  plat::Ref<plat::Text> keep(text);
  // The fade starts when the jump completes, and the end call comes after the fade. If the text is
  // gone by the end of the jump, the chain stops there without the end call.
  plat::LocalJumpTo(text->GetTransform(), to, 5, 1, 0.5f).OnComplete([keep, onEnd] {
    if (!keep.Get()) return;
    plat::GraphicFadeTo(*keep, 0, 0.5f).OnComplete([onEnd] {
      if (onEnd) onEnd();
    });
  });
}

// ---- FloatingView ----

void FloatingView::onAwake() {
  UIView::onAwake();
  for (WidgetType t : {eBoardStatus, eBenchStatus, eCriticalPopup}) m_widgetsCache[t];
  m_v2CanvasSize = plat::RectTransform::Of(GetGameObject()).Size();
  if (auto* scaler = GetGameObject().GetComponent<plat::CanvasScaler>()) scaler->m_MatchWidthOrHeight = 0;
}

// Hands out the most recently pooled widget first. It is still hidden and still carries its last
// values, so callers must show and Init it. Null when the pool is empty and the type has no
// template.
FloatingView::FloatingWidget* FloatingView::getOrCreateWidget(WidgetType type) {
  auto& stack = m_widgetsCache[type];
  if (!stack.empty()) {
    FloatingWidget* w = stack.back();
    stack.pop_back();
    return w;
  }
  plat::GameObject* original = type == eBoardStatus    ? m_GoBattleStatusTemplate.Get()
                               : type == eBenchStatus   ? m_GoBenchStatusTemplate.Get()
                               : type == eCriticalPopup ? m_GoCriticalPopupTemplate.Get()
                                                        : nullptr;
  if (!original) return nullptr;
  plat::GameObject& copy = plat::Instantiate(GetEngine(), *original, &GetTransform());
  std::unique_ptr<FloatingWidget> w;
  if (type == eBoardStatus) w = std::make_unique<BoardStatus>(copy, m_v2CanvasSize);
  if (type == eBenchStatus) w = std::make_unique<BenchStatus>(copy, m_v2CanvasSize);
  if (type == eCriticalPopup) w = std::make_unique<CriticalPopup>(copy, m_v2CanvasSize);
  w->m_Camera = m_Camera;
  m_Owned.push_back(std::move(w));
  return m_Owned.back().get();
}

void FloatingView::SetCamera(plat::Camera* camera) {
  m_Camera = camera;
  if (auto* canvas = GetGameObject().GetComponent<plat::Canvas>()) canvas->SetWorldCamera(camera);
  // m_Owned includes the pooled widgets, so one taken out later already has the new camera.
  for (auto& w : m_Owned) w->m_Camera = camera;
}

// The caller must first take the widget out of its map or list, and hand it in once per use. A
// widget pooled twice would later be given to two objects at the same time.
void FloatingView::recycleWidget(WidgetType type, FloatingWidget* widget) {
  if (!widget) return;
  widget->CloseSynergies();
  widget->SetVisible(false);
  m_widgetsCache[type].push_back(widget);
}

std::size_t FloatingView::PooledCount(WidgetType type) const {
  const auto it = m_widgetsCache.find(type);
  return it == m_widgetsCache.end() ? 0 : it->second.size();
}

void FloatingView::removeBoardStatus(std::int64_t brainId) {
  const auto it = m_dicBoardStatus.find(brainId);
  if (it == m_dicBoardStatus.end()) return;
  BoardStatus* w = it->second;
  m_dicBoardStatus.erase(it);
  recycleWidget(eBoardStatus, w);
}

void FloatingView::onUpdate() {
  UIView::onUpdate();
  // The view's rectangle is laid out by the canvas after waking: keep the widgets' copy current.
  const plat::Vec2 size = plat::RectTransform::Of(GetGameObject()).Size();
  if (size.x != m_v2CanvasSize.x || size.y != m_v2CanvasSize.y) {
    m_v2CanvasSize = size;
    // Pooled widgets get the new size as well, so a reused one projects correctly from its first
    // Update.
    for (auto& w : m_Owned) w->m_v2CanvasSize = size;
  }
  for (auto& [id, w] : m_dicBoardStatus) w->Update();
  for (auto& [idx, w] : m_dicBenchStatus) w->Update();
  // Walks a copy, because a popup's end call erases from m_listPop and would upset a loop over the
  // list itself. The pointers stay valid, as m_Owned keeps the widgets.
  const auto pops = m_listPop;
  for (CriticalPopup* p : pops) p->Update();
}

// A unit without a table row gets no widget.
void FloatingView::CreateUnitStatus(QelAILibVornAgent_Unit& agent, const QelBrainData_Unit& unit) {
  const TableUnit::TableUnitData* row = unit.TableConfig();
  if (!row) return;
  CreateUnitStatus(agent.GetTransform(), unit.BrainId(), unit.ConstData()->m_SpawnStruct.m_Side == eSide::Player, *row);
}

void FloatingView::CreateUnitStatus(plat::Transform& follow, std::int64_t brainId, bool sidePlayer,
                                    const TableUnit::TableUnitData& row) {
  // A second call for the same id pools the old widget first; overwriting the map entry would
  // leave that one on screen with nothing to update or remove it.
  removeBoardStatus(brainId);
  auto* w = static_cast<BoardStatus*>(getOrCreateWidget(eBoardStatus));
  if (!w) return;
  w->Init(&follow, {0, row.Ref().m_Height, 0}, row.Ref().m_Level, row.Ref().m_Id, LvBgSprites);
  w->SetVisible(true);
  // Placed at once, so it doesn't stand at an earlier use's position until the next onUpdate.
  w->Update();
  // The player's side starts with stars and the other side with bars; BattleStart later switches a
  // widget to bars whatever its side.
  w->ShowLv(sidePlayer);
  w->SetBarSprite(sidePlayer ? m_SpeALlyHpBar : m_SpeEnemyHpBar);
  // From id 10001 up the widget exists and is updated but stays hidden until BattleStart shows it.
  w->SetVisible(row.Ref().m_Id < 10001);
  m_dicBoardStatus[brainId] = w;
}

FloatingView::BoardStatus* FloatingView::BoardWidget(std::int64_t brainId) const {
  const auto it = m_dicBoardStatus.find(brainId);
  return it == m_dicBoardStatus.end() ? nullptr : it->second;
}

FloatingView::BenchStatus* FloatingView::BenchWidget(std::int64_t idx) const {
  const auto it = m_dicBenchStatus.find(idx);
  return it == m_dicBenchStatus.end() ? nullptr : it->second;
}

// The widget may be missing, for one because its HP already ran out, so an event for an unknown id
// is ignored.
void FloatingView::HandleStatusEvt(QelDelegateCenter::Event ev, float cur, float max, std::int64_t brainId,
                                   const TableSynergyData* synergy, const TableUnit::TableUnitData* unit, int lv) {
  using E = QelDelegateCenter::Event;
  BoardStatus* w = BoardWidget(brainId);
  switch (ev) {
    case E::HpChange:
      if (!w) return;
      w->SetHp(BarFill(cur, max));
      // From here w lies in the pool and may be given to another unit, so it must not be used any
      // more.
      if (cur <= 0) removeBoardStatus(brainId);
      return;
    case E::MpChange:
      if (w) w->SetMp(BarFill(cur, max));
      return;
    case E::BattleStart:
      if (!w) return;
      w->ShowLv(false);
      w->SetVisible(true);
      return;
    case E::Channel:
      // Reaching the maximum, such as 2 of 2, gives 1, which hides the channel bar.
      if (w) w->SetChannel(BarFill(cur, max));
      return;
    case E::AgentDestroy:
      removeBoardStatus(brainId);
      return;
    case E::ShowingSynergies:
      if (!unit || !w) return;
      // Ends a momentary showing first, or its routine would later fade and hide the row opened
      // here.
      w->CloseSynergyMomentarily();
      w->ShowSynergies(*unit, synergy);
      return;
    case E::CloseSynergies:
      if (w) w->CloseSynergies();
      return;
    case E::ShowUILevelStar:
      if (w) w->ShowLvStar(lv);
      return;
    default:
      return;
  }
}

void FloatingView::ShowSynergyMomentarily(std::int64_t brainId, const TableUnit::TableUnitData* unit,
                                          const TableSynergyData* target) {
  BoardStatus* w = BoardWidget(brainId);
  if (!unit || !w) return;
  // The counter gives each start its own name: Momentary1, then Momentary2.
  StartRoutine("Momentary" + std::to_string(++m_RoutineCount), MomentaryRoutine(w, unit, target));
}

// Fades the row in, holds it, fades it out and hides it. unit and target are read only before the
// first wait, while w is used after it too and stays allocated because the view owns it.
plat::Routine FloatingView::MomentaryRoutine(FloatingWidget* w, const TableUnit::TableUnitData* unit,
                                             const TableSynergyData* target) {
  w->isShowingMomentarily = true;
  if (BattleViewSlots::SynergyShowHighlights) BattleViewSlots::SynergyShowHighlights(*unit);
  w->ShowSynergies(*unit, target);
  plat::CanvasGroup* group = w->m_synergyGroup.Get();
  if (group) {
    group->SetAlpha(0);
    plat::FadeTo(*group, 1, 0.3f);
  }
  co_await plat::WaitSeconds(5);
  // CloseSynergyMomentarily may have cleared the flag during the wait. The row then belongs to
  // whoever cleared it, so nothing is touched. The same check follows the second wait.
  if (!w->isShowingMomentarily) co_return;
  // Fetched again, since the group may have been destroyed during the wait.
  if ((group = w->m_synergyGroup.Get())) plat::FadeTo(*group, 0, 0.3f);
  // Slightly longer than the 0.3 fade, so the row is hidden only once it has faded out.
  co_await plat::WaitSeconds(0.35f);
  if (!w->isShowingMomentarily) co_return;
  if (BattleViewSlots::SynergyCloseHighlights) BattleViewSlots::SynergyCloseHighlights();
  w->CloseSynergies();
}

plat::Image* FloatingView::GetSynergyIcon(std::int64_t brainId, int idx) const {
  BoardStatus* w = BoardWidget(brainId);
  return w ? w->GetSynergyIcon(idx) : nullptr;
}

// Reaches only the bench widgets that exist now; one created later isn't switched by this call.
void FloatingView::SwitchBenchSynergies(bool show, const TableSynergyData* target) {
  for (auto& [idx, w] : m_dicBenchStatus) w->SwitchSynergy(show, target);
}

void FloatingView::CreateBenchStatus(CardInfo card, plat::Transform& model, std::int64_t idx, int stack) {
  // As with the board widgets, one index holds one widget, so the old one goes back to the pool
  // first.
  RemoveBenchStatus(idx);
  auto* w = static_cast<BenchStatus*>(getOrCreateWidget(eBenchStatus));
  if (!w) return;
  w->SetVisible(true);
  const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, card.m_Lv);
  // A card without a table row still gets its widget, at the model's own position.
  const float height = row ? row->Ref().m_Height : 0;
  w->Init(&model, {0, height, 0}, card.m_Lv, card.m_Id, LvBgSprites);
  // Must come before Update, which places the marker only for a stack above 1.
  w->SetStackNum(stack);
  w->Update();
  m_dicBenchStatus[idx] = w;
}

void FloatingView::RemoveBenchStatus(std::int64_t idx) {
  const auto it = m_dicBenchStatus.find(idx);
  if (it == m_dicBenchStatus.end()) return;
  BenchStatus* w = it->second;
  m_dicBenchStatus.erase(it);
  recycleWidget(eBenchStatus, w);
}

void FloatingView::RefreshBenchNum(std::int64_t idx, int stack) {
  if (BenchStatus* w = BenchWidget(idx)) w->SetStackNum(stack);
}

void FloatingView::ShowCriticalPopup(plat::Transform& follow, float damage, float height) {
  auto* p = static_cast<CriticalPopup*>(getOrCreateWidget(eCriticalPopup));
  if (!p) return;
  // Listed before Init, because Init may run the end call at once and that call looks the popup up
  // in this list.
  m_listPop.push_back(p);
  p->SetVisible(true);
  // The end call may come after the view is gone. p belongs to the view, so it may be used only
  // once self still resolves.
  plat::Ref<FloatingView> self(this);
  p->Init(&follow, damage, height, [self, p] {
    FloatingView* view = self.Get();
    if (!view) return;
    const auto it = std::find(view->m_listPop.begin(), view->m_listPop.end(), p);
    // A popup no longer listed was already handed back, and pooling it again would put it in the
    // pool twice.
    if (it == view->m_listPop.end()) return;
    view->m_listPop.erase(it);
    view->recycleWidget(eCriticalPopup, p);
  });
}
