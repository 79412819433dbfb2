// The stand-in offline start.
#include "client/session/OfflineMatchStandIn.h"

#include <algorithm>
#include <limits>

#include "client/services/data/CommonManager.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleScene.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/Engine.h"
#include "scene/assets/QelStage.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"

namespace {
// A bot's id: a negative number from -2^31 to -2, none of those taken.
std::string BotId(const std::vector<std::string>& taken) {
  for (;;) {
    // The unsigned draw is read as a signed 32-bit number: 0xFFFFFFFF becomes -1 and is drawn
    // again, 0x80000000 becomes -2^31 and is kept. About half of the draws are non-negative, so
    // the loop usually needs a few turns.
    const auto v = static_cast<std::int32_t>(plat::Cosmetic().NextU32());
    if (v > -2) continue;
    std::string id = std::to_string(v);
    if (std::find(taken.begin(), taken.end(), id) == taken.end()) return id;
  }
}
}  // namespace

OfflineMatchStandIn* OfflineMatchStandIn::JoinOffline(plat::Engine& engine, int seats) {
  // While a match runs, a second call hands it back unchanged and ignores its own seat count.
  if (OfflineMatchStandIn* running = Instance()) return running;
  // Only two sizes come out: 5 becomes 4, 12 becomes 8.
  seats = seats >= 8 ? 8 : 4;
  if (UIMgr* mgr = UIMgr::Instance()) {
    if (BattleloadingView* loading = mgr->CreateUIViewInstance<BattleloadingView>()) loading->SetBg(false);
    mgr->CloseAllExcept<BattleloadingView>();
  }
  plat::GameObject& o = engine.CreateObject("NetworkView");
  // Needed because LoadScene below replaces the scene; Update later hangs the object under the
  // stage.
  engine.KeepAcrossLoads(o);
  OfflineMatchStandIn& self = o.AddComponent<OfflineMatchStandIn>();
  s_Instance = &self;
  NetworkRPC& rpc = *self.m_Rpc;
  const CommonManager& common = CommonManager::Instance();
  const std::string uid = std::to_string(common.Uid());
  rpc.m_RoomPlayers.push_back(uid);
  rpc.m_PlayerDetailList.push_back({uid, common.NickName, common.Avatar, std::to_string(common.Trophy()), std::to_string(common.CandyToday())});
  // Both lists grow together, so one index means the same seat in each. The ids already listed,
  // the own uid included, are passed to BotId to keep ids distinct.
  for (int seat = 2; seat <= seats; ++seat) {
    const std::string id = BotId(rpc.m_RoomPlayers);
    rpc.m_RoomPlayers.push_back(id);
    rpc.m_PlayerDetailList.push_back({id, "Bot " + std::to_string(seat), std::to_string(plat::Cosmetic().Range(1, 16)),
                                      std::to_string(plat::Cosmetic().Range(1, 250)), "0"});
  }
  NetworkRPC::SetInstance(&rpc);
  self.m_StartTime = engine.Time().Time() + kStartDelay;
  plat::Log::Info("roomname:offline");
  engine.LoadScene(kBattleSceneName);
  QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
  return &self;
}

void OfflineMatchStandIn::Update() {
  // No flow yet means the battle scene is still loading, and the start waits for it.
  BattleFlow* flow = BattleFlow::Instance();
  if (!flow) return;
  if (!m_OnStage) {
    // In the battle scene now: the match's objects live under the stage and go with it.
    if (QelStage* stage = QelStage::Instance()) {
      GetTransform().SetParent(&stage->StageTransform());
      m_OnStage = true;
    }
  }
  const float now = GetEngine().Time().Time();
  if (m_Started || now < m_StartTime) return;
  m_Started = true;
  // The delay counts from the join, not from the loaded scene. Joined at 7 s, the start is due at
  // 12 s; if the flow first exists at 14.5 s, it starts with 2.5 s elapsed.
  flow->StartGame(now - m_StartTime);
}

void OfflineMatchStandIn::OnDestroy() {
  // The core dies with this component, so the static pointer must not outlive it; a core installed
  // by someone else in the meantime stays.
  if (NetworkRPC::Instance() == m_Rpc.get()) NetworkRPC::SetInstance(nullptr);
  if (s_Instance.Get() == this) s_Instance.Reset();
}
