// Logs every room-service callback with its "[Roomnet]: ..." line, then passes it on.
#pragma once

#include "platform/room/RoomService.h"

namespace plat {

// Sits between a room service and another callback receiver, logging before it forwards, so the
// log keeps the order in which the callbacks came. The receiver is a bare pointer that this object
// does not own and reads afresh for each callback.
class LoggingRoomCallbacks : public RoomCallbacks {
public:
    // `next` may be null (log only); it must outlive this object.
    explicit LoggingRoomCallbacks(RoomCallbacks* next = nullptr) : m_Next(next) {}
    // Takes effect from the next callback; null turns forwarding off.
    void SetNext(RoomCallbacks* next) { m_Next = next; }

    void OnConnected() override;
    void OnConnectedToMaster() override;
    void OnDisconnected(RoomDisconnectCause cause) override;
    void OnJoinedLobby() override;
    void OnLeftLobby() override;
    void OnLobbyStatisticsUpdate() override;
    void OnCreatedRoom() override;
    void OnCreateRoomFailed(std::int16_t code, const std::string& message) override;
    void OnJoinedRoom() override;
    void OnJoinRoomFailed(std::int16_t code, const std::string& message) override;
    void OnJoinRandomFailed(std::int16_t code, const std::string& message) override;
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const RoomPlayer& player) override;
    void OnPlayerLeftRoom(const RoomPlayer& player) override;
    void OnMasterClientSwitched(const RoomPlayer& newMaster) override;
    void OnRoomPropertyChanged(const std::string& key, const std::string& value, const RoomSender& writer) override;
    void OnRoomObjectCreated(const RoomObject& object) override;
    void OnRoomObjectDestroyed(int viewId) override;

private:
    // Runs the callable at once, and only if there is a receiver to give it.
    template <typename F>
    void Pass(const std::string& line, F&& call);
    // Null means log only.
    RoomCallbacks* m_Next;
};

}  // namespace plat
