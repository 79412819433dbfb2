// The room session's scene object: the service's callbacks, the frame's pump and the room check.
#include "client/session/RoomnetManager.h"

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace {
// Connects the room service to the client's room session. Attach takes ownership of a session and
// makes this object the service's callback target; Update then pumps the service and at intervals
// calls the session's RoomCheck. The room callbacks log, let the session update its own state
// where it has some to keep, and then fire a callback slot. Detach can end the session, so the
// callbacks that use it test m_Session first.
plat::Ref<RoomnetManager> s_Instance;

std::string Failure(const char* what, std::int16_t code, const std::string& message) {
  return std::string("[Roomnet]: ") + what + "() was called! Code: " + std::to_string(code) + ", Msg: " + message;
}

// Calls a copy of the slot: a slot may empty or refill the slots.
template <class F, class... A>
void Fire(const F& slot, A&&... args) {
  if (!slot) return;
  // Assigning to a std::function destroys the target it held, so a slot that resets itself while
  // running would lose its own captures; the copy lives until the call returns.
  const F copy = slot;
  copy(std::forward<A>(args)...);
}
}  // namespace

RoomnetManager::~RoomnetManager() { Detach(); }

RoomnetManager* RoomnetManager::Instance() { return s_Instance.Get(); }

void RoomnetManager::OnCreate() {
  if (!s_Instance) s_Instance = this;
}

void RoomnetManager::OnDestroy() {
  // A later manager never became the instance, so its end must not clear the first one's entry.
  if (s_Instance.Get() == this) s_Instance.Reset();
  Detach();
}

void RoomnetManager::Attach(std::unique_ptr<RoomnetSession> session) {
  Detach();
  m_Session = std::move(session);
  if (!m_Session) return;
  m_Session->SetManager(this);
  m_Session->Room().SetCallbacks(this);
}

void RoomnetManager::Detach() {
  if (!m_Session) return;
  // Routines hold a raw pointer to the session, so they are stopped while it still exists. A
  // second Detach, as from OnDestroy and then the destructor, finds no session and returns.
  StopAllRoutines();
  m_Session->Room().SetCallbacks(nullptr);
  m_Session->SetManager(nullptr);
  m_Session.reset();
}

void RoomnetManager::Update() {
  if (!m_Session) return;
  m_Session->Room().Pump();
  // The room check runs once per second of real time, whatever the time scale.
  if (m_UpdateTimer < 1.0f) {
    // The frame that runs the check adds no time. With frames of 0.4 s the timer goes 0.4, 0.8,
    // 1.2, and the fourth frame checks and starts again from 0.
    m_UpdateTimer += GetEngine().Time().UnscaledDeltaTime();
    return;
  }
  m_UpdateTimer = 0;
  if (m_Session) m_Session->RoomCheck();
}

void RoomnetManager::OnConnected() { plat::Log::Info("[Roomnet]: OnConnected() was called!"); }

void RoomnetManager::OnConnectedToMaster() {
  plat::Log::Info("[Roomnet]: OnConnectedToMaster() was called!");
  m_MasterOrLobbyConnected = true;
}

void RoomnetManager::OnDisconnected(plat::RoomDisconnectCause cause) {
  plat::Log::Info(std::string("[Roomnet]:OnDisconnected() was called with reason: ") + plat::RoomDisconnectCauseName(cause));
  if (m_Session && m_Session->Hooks().CloseLoading) m_Session->Hooks().CloseLoading();
}

void RoomnetManager::OnJoinedLobby() {
  plat::Log::Info("[Roomnet]: OnJoinedLobby() was called!");
  m_MasterOrLobbyConnected = true;
}

void RoomnetManager::OnLeftLobby() { plat::Log::Info("[Roomnet]: OnLeftLobby() was called!"); }

void RoomnetManager::OnLobbyStatisticsUpdate() { plat::Log::Info("[Roomnet]: OnLobbyStatisticsUpdate() was called!"); }

void RoomnetManager::OnCreatedRoom() {
  plat::Log::Info("[Roomnet]: OnCreatedRoom() was called!");
  if (m_Session) Fire(m_Session->CreateRoomSucceededCallback);
}

void RoomnetManager::OnCreateRoomFailed(std::int16_t code, const std::string& message) {
  plat::Log::Info(Failure("OnCreateRoomFailed", code, message));
  if (m_Session) Fire(m_Session->CreateRoomFailedCallback, code, message);
}

void RoomnetManager::OnJoinedRoom() {
  plat::Log::Info("[Roomnet]: OnJoinedRoom() was called!");
  if (!m_Session) return;
  // The session goes first, so isRejoin is already right when the slot runs.
  m_Session->OnJoinedRoom();
  Fire(m_Session->JoinRoomSucceededCallback);
}

void RoomnetManager::OnJoinRoomFailed(std::int16_t code, const std::string& message) {
  plat::Log::Info(Failure("OnJoinRoomFailed", code, message));
  if (m_Session) Fire(m_Session->JoinRoomFailedCallback, code, message);
}

void RoomnetManager::OnJoinRandomFailed(std::int16_t code, const std::string& message) {
  plat::Log::Info(Failure("OnJoinRandomFailed", code, message));
  if (m_Session) Fire(m_Session->JoinRandomFailedCallback, code, message);
}

void RoomnetManager::OnLeftRoom() {
  plat::Log::Info("[Roomnet]: OnLeftRoom() was called!");
  if (!m_Session) return;
  m_Session->OnLeftRoom();
  Fire(m_Session->LeftRoomCallback);
}

void RoomnetManager::OnRoomObjectCreated(const plat::RoomObject& object) {
  if (!m_Session) return;
  if (object.m_TemplateName != kNetworkViewTemplate) {
    plat::Log::Warning("[Roomnet]: the room made an object of the unknown template \"" + object.m_TemplateName + "\"");
    return;
  }
  if (m_Session->Hooks().NetworkObjectCreated) m_Session->Hooks().NetworkObjectCreated(object);
}

void RoomnetManager::OnRoomObjectDestroyed(int viewId) {
  if (m_Session && m_Session->Hooks().NetworkObjectDestroyed) m_Session->Hooks().NetworkObjectDestroyed(viewId);
}
