// The persistent scene object of the room session: it pumps the room service once per frame,
// logs every connection and room callback ("[Roomnet]: ..."), forwards it to the session's
// callback slots, runs the session's routines, and runs the room check once per second of real
// time. The first one made is the client's (Instance); the start-up scene makes it once.
#pragma once
#include <memory>

#include "client/session/RoomnetSession.h"
#include "platform/room/RoomService.h"
#include "platform/scene/Component.h"

class RoomnetManager : public plat::Component, public plat::RoomCallbacks {
 public:
  ~RoomnetManager() override;

  // The first RoomnetManager made that still lives; none otherwise.
  static RoomnetManager* Instance();

  // Serves this session from now on: its room service's callbacks come here. The session lives
  // as long as this object.
  void Attach(std::unique_ptr<RoomnetSession> session);
  RoomnetSession* Session() const { return m_Session.get(); }

  // Set when the service reports the master server or the lobby; nothing sets it back.
  bool m_MasterOrLobbyConnected = false;
  // Unscaled seconds since the last room check.
  float m_UpdateTimer = 0;

  // --- The room service's callbacks
  void OnConnected() override;
  void OnConnectedToMaster() override;
  void OnDisconnected(plat::RoomDisconnectCause cause) override;
  void OnJoinedLobby() override;
  void OnLeftLobby() override;
  void OnLobbyStatisticsUpdate() override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(std::int16_t code, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(std::int16_t code, const std::string& message) override;
  void OnJoinRandomFailed(std::int16_t code, const std::string& message) override;
  void OnLeftRoom() override;
  void OnRoomObjectCreated(const plat::RoomObject& object) override;
  void OnRoomObjectDestroyed(int viewId) override;

  static constexpr const char* kNetworkViewTemplate = "Network/NetworkView";

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Detach();
  std::unique_ptr<RoomnetSession> m_Session;
};
