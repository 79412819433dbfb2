// The auto-player: the shop worked through by touches, one card at a time.
#include "client/app/AutoPlayer.h"

#include <string>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/CardHandler.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/core/Log.h"
#include "platform/input/InputState.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Input.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

constexpr int kDragFrames = 8;   // the finger's way from the card to the cell
constexpr int kWaitFrames = 10;       // for the simulation to take the card: at least so many frames
constexpr float kWaitSeconds = 1.0f;  // and so long
constexpr float kBehindSeconds = 1.0f;  // the simulation this far behind its clock is catching up

QelBrainData_Player* LocalPlayer() {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  QelContext* ctx = QelVornLibInterface::Instance().ContextObj();
  return me && ctx ? dynamic_cast<QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, me->BrainId(), eQelAIType::Player))
                   : nullptr;
}

// Whether the simulation is behind its clock (a late start, a process starved of the processor
// for a while): it then runs many ticks a frame, and an input made now would be stamped with a
// time the other clients of the match have long passed.
bool CatchingUp() {
  QelVornLibInterface& bridge = QelVornLibInterface::Instance();
  auto* mode = dynamic_cast<QelPlatform_GamePlay*>(bridge.Platform());
  const QelContext* context = bridge.ContextObj();
  return mode && context && mode->ElapsedTime() - QelAILibInterface::CurrentFrameTime(*context).floatValue() > kBehindSeconds;
}

// The round whose preparation shows the dealt cards in the shop strip, while the simulation is
// up to date; none otherwise.
std::optional<int> ShopRound() {
  if (CatchingUp()) return std::nullopt;
  const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
  const QelBrainData_Player* me = LocalPlayer();
  BattleView* view = BattleView::Instance();
  if (!level || !me || !view || level->m_StaticStruct.m_InfoStruct.m_StateName != eQelAIState::Idle) return std::nullopt;
  const auto& dealt = me->m_DynamicStruct.CardDealt();
  if (!dealt || dealt->size() < 5 || view->mCards.size() < 5) return std::nullopt;
  for (std::size_t i = 0; i < 5; ++i) {
    const CardHandler* card = view->mCards[i].Get();
    // A bought slot stays empty; any other must show its dealt card.
    if ((*dealt)[i].m_Id == -1) continue;
    if ((*dealt)[i].m_Id <= 0 || !card || !card->UnitData || card->UnitData->Ref().m_Id != (*dealt)[i].m_Id) return std::nullopt;
  }
  return static_cast<int>(level->m_DynamicStruct.m_Round);
}

bool Bought(int slot) {
  const QelBrainData_Player* me = LocalPlayer();
  return me && me->m_DynamicStruct.CardDealt() && slot < static_cast<int>(me->m_DynamicStruct.CardDealt()->size()) &&
         (*me->m_DynamicStruct.CardDealt())[static_cast<std::size_t>(slot)].m_Id == -1;
}

// The card of a shop slot the gold pays for, and where it is on the screen.
std::optional<plat::Vec2> Affordable(int slot) {
  BattleView* view = BattleView::Instance();
  const QelBrainData_Player* me = LocalPlayer();
  if (!view || !me || slot >= static_cast<int>(view->mCards.size())) return std::nullopt;
  const CardHandler* card = view->mCards[static_cast<std::size_t>(slot)].Get();
  if (!card || !card->UnitData || !card->GetGameObject().ActiveInHierarchy() || Bought(slot) || card->cardCost > me->m_DynamicStruct.Gold())
    return std::nullopt;
  return plat::CanvasRectOf(plat::RectTransform::Of(const_cast<plat::GameObject&>(card->GetGameObject()))).Center();
}

plat::Vec2 OnScreen(const plat::Camera& cam, plat::Vec3 world) {
  const plat::Vec3 s = cam.WorldToScreenPoint(world);
  return {s.x, s.y};
}

// A cell of the own half the board takes a new unit on (its population allowing), on the screen.
std::optional<plat::Vec2> FreeCell(plat::Engine& engine) {
  const QelBrainData_Player* me = LocalPlayer();
  const QelAILibVornAgent_Player* agent = QelAILibVornAgent_Player::Me();
  const plat::Camera* cam = plat::Camera::Main(engine);
  if (!me || !agent || !cam) return std::nullopt;
  // From the back row on: units near the front could stand between the finger and the shop strip.
  for (int z = 3; z >= 0; --z)
    for (int x = 0; x < 6; ++x)
      if (me->CanSpawnOnBoard(x, z, 0) > 0)
        return OnScreen(*cam, agent->MyTransform().TransformPoint({static_cast<float>(x) + 0.5f, 0, static_cast<float>(z) + 0.5f}));
  return std::nullopt;
}

// The open rejoin question's Yes button.
plat::GameObject* RejoinYes() {
  UIMgr* mgr = UIMgr::Instance();
  if (!mgr) return nullptr;
  const std::string title = TextManager::Instance().GetText(TextIdx::Battle_Rejoin_Title);
  for (plat::Transform* child : mgr->GetTransform().Children()) {
    MessageBoxView* box = child->GetGameObject().GetComponent<MessageBoxView>();
    if (box && box->IsActiveAndEnabled() && box->Btn_Yes && box->Text_Title && box->Text_Title->GetText() == title)
      return &box->Btn_Yes->GetGameObject();
  }
  return nullptr;
}

}  // namespace

bool AutoPlayer::AnswerRejoin() {
  plat::GameObject* yes = RejoinYes();
  if (!yes || !yes->ActiveInHierarchy()) {
    m_RejoinTap = 0;
    return false;
  }
  // A tap: down, then up a frame later, where a finger would touch the button.
  const plat::Vec2 at = plat::CanvasRectOf(plat::RectTransform::Of(*yes)).Center();
  if (m_RejoinTap++ % 30 == 0) {
    Touch(plat::InputEvent::Kind::TouchDown, at);
  } else if (m_RejoinTap % 30 == 2) {
    Touch(plat::InputEvent::Kind::TouchUp, at);
    plat::Log::Info("qel: auto-play answered the rejoin question with Yes");
  }
  return true;
}

void AutoPlayer::Touch(plat::InputEvent::Kind kind, plat::Vec2 at) {
  GetEngine().Input().Push({kind, 0, at});
}

void AutoPlayer::Begin(int slot) {
  for (m_Slot = slot; m_Slot < 5; ++m_Slot) {
    const std::optional<plat::Vec2> from = Affordable(m_Slot);
    if (!from) continue;
    const std::optional<plat::Vec2> cell = FreeCell(GetEngine());
    if (!cell) break;  // the board takes no more
    m_From = *from;
    m_To = *cell;
    m_Step = Step::Drag;
    m_Frames = 0;
    return;
  }
  // Nothing more to buy this round.
  EndRound();
}

void AutoPlayer::EndRound() {
  m_Step = Step::Look;
  ++m_RoundsPlayed;
  plat::Log::Info("qel: auto-play went through the shop of round " + std::to_string(m_Round) + " (" + std::to_string(m_ToBoard) +
                  " cards onto the board so far)");
}

void AutoPlayer::Update() {
  GetEngine().Service<plat::InputState>();  // the touches are read from the first frame
  if (AnswerRejoin()) return;
  const std::optional<int> round = ShopRound();
  if (!round) {
    // The preparation ended under the finger: let go where it is.
    if (m_Step == Step::Drag || m_Step == Step::Release) Touch(plat::InputEvent::Kind::TouchUp, m_To);
    m_Step = Step::Look;
    return;
  }
  using K = plat::InputEvent::Kind;
  ++m_Frames;
  switch (m_Step) {
    case Step::Look:
      if (*round == m_Round) return;
      m_Round = *round;
      Begin(0);
      return;
    case Step::Drag:
      if (m_Frames == 1) Touch(K::TouchDown, m_From);
      else Touch(K::TouchMove, plat::Vec2::Lerp(m_From, m_To, static_cast<float>(m_Frames - 1) / kDragFrames));
      if (m_Frames > kDragFrames) m_Step = Step::Release;
      return;
    case Step::Release:
      Touch(K::TouchUp, m_To);
      m_Step = Step::WaitDrop;
      m_Frames = 0;
      m_Since = GetEngine().Time().UnscaledTime();
      return;
    case Step::WaitDrop:
      if (Bought(m_Slot)) {
        ++m_ToBoard;
        return Begin(m_Slot + 1);
      }
      // The board did not take the card: nothing more this round.
      if (m_Frames >= kWaitFrames && GetEngine().Time().UnscaledTime() - m_Since > kWaitSeconds) EndRound();
      return;
  }
}
