// The "[Roomnet]: ..." lines of the room-service callbacks.
#include "platform/room/RoomCallbackLog.h"

#include "platform/core/Log.h"

namespace plat {

namespace {
std::string Failed(const char* what, std::int16_t code, const std::string& message) {
    return std::string("[Roomnet]: ") + what + "() was called! Code: " + std::to_string(code) + ", Msg: " + message;
}
}  // namespace

void LoggingRoomCallbacks::OnConnected() {
    Log::Info("[Roomnet]: OnConnected() was called!");
    if (m_Next) m_Next->OnConnected();
}
void LoggingRoomCallbacks::OnConnectedToMaster() {
    Log::Info("[Roomnet]: OnConnectedToMaster() was called!");
    if (m_Next) m_Next->OnConnectedToMaster();
}
void LoggingRoomCallbacks::OnDisconnected(RoomDisconnectCause cause) {
    Log::Info(std::string("[Roomnet]:OnDisconnected() was called with reason: ") + RoomDisconnectCauseName(cause));
    if (m_Next) m_Next->OnDisconnected(cause);
}
void LoggingRoomCallbacks::OnJoinedLobby() {
    Log::Info("[Roomnet]: OnJoinedLobby() was called!");
    if (m_Next) m_Next->OnJoinedLobby();
}
void LoggingRoomCallbacks::OnLeftLobby() {
    Log::Info("[Roomnet]: OnLeftLobby() was called!");
    if (m_Next) m_Next->OnLeftLobby();
}
void LoggingRoomCallbacks::OnLobbyStatisticsUpdate() {
    Log::Info("[Roomnet]: OnLobbyStatisticsUpdate() was called!");
    if (m_Next) m_Next->OnLobbyStatisticsUpdate();
}
void LoggingRoomCallbacks::OnCreatedRoom() {
    Log::Info("[Roomnet]: OnCreatedRoom() was called!");
    if (m_Next) m_Next->OnCreatedRoom();
}
void LoggingRoomCallbacks::OnCreateRoomFailed(std::int16_t code, const std::string& message) {
    Log::Info(Failed("OnCreateRoomFailed", code, message));
    if (m_Next) m_Next->OnCreateRoomFailed(code, message);
}
void LoggingRoomCallbacks::OnJoinedRoom() {
    Log::Info("[Roomnet]: OnJoinedRoom() was called!");
    if (m_Next) m_Next->OnJoinedRoom();
}
void LoggingRoomCallbacks::OnJoinRoomFailed(std::int16_t code, const std::string& message) {
    Log::Info(Failed("OnJoinRoomFailed", code, message));
    if (m_Next) m_Next->OnJoinRoomFailed(code, message);
}
void LoggingRoomCallbacks::OnJoinRandomFailed(std::int16_t code, const std::string& message) {
    Log::Info(Failed("OnJoinRandomFailed", code, message));
    if (m_Next) m_Next->OnJoinRandomFailed(code, message);
}
void LoggingRoomCallbacks::OnLeftRoom() {
    Log::Info("[Roomnet]: OnLeftRoom() was called!");
    if (m_Next) m_Next->OnLeftRoom();
}
// The rest carry no line of their own.
void LoggingRoomCallbacks::OnPlayerEnteredRoom(const RoomPlayer& player) {
    if (m_Next) m_Next->OnPlayerEnteredRoom(player);
}
void LoggingRoomCallbacks::OnPlayerLeftRoom(const RoomPlayer& player) {
    if (m_Next) m_Next->OnPlayerLeftRoom(player);
}
void LoggingRoomCallbacks::OnMasterClientSwitched(const RoomPlayer& newMaster) {
    if (m_Next) m_Next->OnMasterClientSwitched(newMaster);
}
void LoggingRoomCallbacks::OnRoomPropertyChanged(const std::string& key, const std::string& value,
                                                 const RoomSender& writer) {
    if (m_Next) m_Next->OnRoomPropertyChanged(key, value, writer);
}
void LoggingRoomCallbacks::OnRoomObjectCreated(const RoomObject& object) {
    if (m_Next) m_Next->OnRoomObjectCreated(object);
}
void LoggingRoomCallbacks::OnRoomObjectDestroyed(int viewId) {
    if (m_Next) m_Next->OnRoomObjectDestroyed(viewId);
}

}  // namespace plat
