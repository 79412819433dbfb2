// The "[Roomnet]: ..." lines of the room-service callbacks.
#include "platform/room/RoomCallbackLog.h"

#include "platform/core/Log.h"

namespace plat {

namespace {
// Logs connection, lobby and room-entry callbacks and hands them to the next receiver with their
// arguments unchanged. Callbacks with a line of their own go through Pass, which writes the line
// and then runs a small lambda on the receiver; the player, property and object callbacks at the
// end forward directly. Failure callbacks build their line here: code 5 with message "full" in
// OnJoinRoomFailed gives "[Roomnet]: OnJoinRoomFailed() was called! Code: 5, Msg: full".
std::string Failed(const char* what, std::int16_t code, const std::string& message) {
    return std::string("[Roomnet]: ") + what + "() was called! Code: " + std::to_string(code) + ", Msg: " + message;
}
}  // namespace

// Logs before calling, so the line precedes whatever the receiver logs and is written even when
// there is no receiver or the receiver throws. The callable runs before Pass returns, which is why
// callers may capture their arguments by reference.
template <typename F>
void LoggingRoomCallbacks::Pass(const std::string& line, F&& call) {
    Log::Info(line);
    if (m_Next) call(*m_Next);
}

void LoggingRoomCallbacks::OnConnected() {
    Pass("[Roomnet]: OnConnected() was called!", [](RoomCallbacks& n) { n.OnConnected(); });
}
void LoggingRoomCallbacks::OnConnectedToMaster() {
    Pass("[Roomnet]: OnConnectedToMaster() was called!", [](RoomCallbacks& n) { n.OnConnectedToMaster(); });
}
void LoggingRoomCallbacks::OnDisconnected(RoomDisconnectCause cause) {
    // The prefix here has no space after the colon, unlike the other lines, which matters to a
    // search for the exact text.
    Pass(std::string("[Roomnet]:OnDisconnected() was called with reason: ") + RoomDisconnectCauseName(cause),
         [&](RoomCallbacks& n) { n.OnDisconnected(cause); });
}
void LoggingRoomCallbacks::OnJoinedLobby() {
    Pass("[Roomnet]: OnJoinedLobby() was called!", [](RoomCallbacks& n) { n.OnJoinedLobby(); });
}
void LoggingRoomCallbacks::OnLeftLobby() {
    Pass("[Roomnet]: OnLeftLobby() was called!", [](RoomCallbacks& n) { n.OnLeftLobby(); });
}
void LoggingRoomCallbacks::OnLobbyStatisticsUpdate() {
    Pass("[Roomnet]: OnLobbyStatisticsUpdate() was called!", [](RoomCallbacks& n) { n.OnLobbyStatisticsUpdate(); });
}
void LoggingRoomCallbacks::OnCreatedRoom() {
    Pass("[Roomnet]: OnCreatedRoom() was called!", [](RoomCallbacks& n) { n.OnCreatedRoom(); });
}
void LoggingRoomCallbacks::OnCreateRoomFailed(std::int16_t code, const std::string& message) {
    Pass(Failed("OnCreateRoomFailed", code, message), [&](RoomCallbacks& n) { n.OnCreateRoomFailed(code, message); });
}
void LoggingRoomCallbacks::OnJoinedRoom() {
    Pass("[Roomnet]: OnJoinedRoom() was called!", [](RoomCallbacks& n) { n.OnJoinedRoom(); });
}
void LoggingRoomCallbacks::OnJoinRoomFailed(std::int16_t code, const std::string& message) {
    Pass(Failed("OnJoinRoomFailed", code, message), [&](RoomCallbacks& n) { n.OnJoinRoomFailed(code, message); });
}
void LoggingRoomCallbacks::OnJoinRandomFailed(std::int16_t code, const std::string& message) {
    Pass(Failed("OnJoinRandomFailed", code, message), [&](RoomCallbacks& n) { n.OnJoinRandomFailed(code, message); });
}
void LoggingRoomCallbacks::OnLeftRoom() {
    Pass("[Roomnet]: OnLeftRoom() was called!", [](RoomCallbacks& n) { n.OnLeftRoom(); });
}
// The rest carry no line of their own.
void LoggingRoomCallbacks::OnPlayerEnteredRoom(const RoomPlayer& player) {
    // The receiver is tested in each of these methods because they bypass Pass; a null one makes
    // the callback do nothing.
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
