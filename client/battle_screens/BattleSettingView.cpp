// The in-battle settings screen.
#include "client/battle_screens/BattleSettingView.h"

#include <optional>

#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleResultManager.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Widgets.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelVornLibInterface.h"

// Connects the settings controls to the services that do the work. Waking wires the two buttons,
// and the first frame fills the sliders and passes later moves to the audio manager. Quitting
// takes two steps: the button opens a yes-or-no box, and only its yes reaches QuitGame, which
// reports the event and then hands over to the battle flow.
void BattleSettingView::onAwake() {
  UIView::onAwake();
  const plat::Ref<BattleSettingView> self(this);
  if (plat::Button* b = m_btnClose.Get()) b->m_OnClick.AddListener([] {
      if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance<BattleSettingView>();
    });
  if (plat::Button* b = m_btnQuitGame.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickQuitGame();
    });
}

void BattleSettingView::OnStart() {
  // The stored volumes first, the listeners after: showing them writes nothing back. (At the
  // view's first frame, once its sliders have taken their template values.)
  AudioManager* audio = AudioManager::Instance();
  if (plat::Slider* s = m_sldBgm.Get()) {
    // Without an audio manager the slider keeps its template value, and the listener below looks
    // the manager up again at each move.
    if (audio) s->SetValueWithoutNotify(audio->BgmVolume());
    s->m_OnValueChanged.AddListener([](float v) {
      if (AudioManager* a = AudioManager::Instance()) a->SetBgmVolume(v);
    });
  }
  if (plat::Slider* s = m_sldSfx.Get()) {
    if (audio) s->SetValueWithoutNotify(audio->SfxVolume());
    s->m_OnValueChanged.AddListener([](float v) {
      if (AudioManager* a = AudioManager::Instance()) a->SetSfxVolume(v);
    });
  }
}

void BattleSettingView::OnClickQuitGame() {
  const TextManager& texts = TextManager::Instance();
  // The answer comes after this method has returned, so the box's callback holds a reference and
  // tests it before quitting.
  const plat::Ref<BattleSettingView> self(this);
  MsgBox::Instance().OpenMsgBox(MessageBoxViewType::YesOrNo, texts.GetText(TextIdx::Battle_Quit_BTN),
                                texts.GetText(TextIdx::Battle_Quit_Desc), [self] {
                                  if (self) self->QuitGame();
                                });
}

void BattleSettingView::QuitGame() {
  // Stays empty outside a room, and the event then gets a null pointer. It is read before the flow
  // quits, while the room can still be asked for its name and player count.
  std::optional<AnalyticsRoom> room;
  if (const plat::RoomService* service = QelVornLibInterface::Instance().Host().m_RoomService; service && service->InRoom())
    room = AnalyticsRoom{service->CurrentRoomName(), service->CurrentRoomPlayerCount()};
  AnalyticsManager::instance().ManualQuitBattle(BattleResultManager::Instance().m_BattleType, room ? &*room : nullptr);
  if (BattleFlow* flow = BattleFlow::Instance()) flow->QuitGame(true);
}
