// The room service's messages as bytes: remote-call arguments, the client's operations and the
// service's events. Little-endian numbers, strings as a varint length and UTF-8 bytes, string arrays
// with a u16 count, byte arrays with a u32 length; a malformed message throws RoomWireError.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/room/RoomService.h"

namespace plat {

class RoomWireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RoomByteWriter {
public:
    void U8(std::uint8_t v) { m_Bytes.push_back(v); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v);
    void F64(double v);
    void VarU32(std::uint32_t v);
    void String(const std::string& s);
    void Bytes(std::span<const std::uint8_t> bytes);  // u32 length, then the bytes
    std::vector<std::uint8_t>& Data() { return m_Bytes; }

private:
    std::vector<std::uint8_t> m_Bytes;
};

class RoomByteReader {
public:
    explicit RoomByteReader(std::span<const std::uint8_t> bytes) : m_Bytes(bytes) {}
    std::uint8_t U8();
    bool Bool();
    std::uint16_t U16();
    std::uint32_t U32();
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32();
    double F64();
    std::uint32_t VarU32();
    std::string String();
    std::vector<std::uint8_t> Bytes();
    std::size_t Remaining() const { return m_Bytes.size() - m_Pos; }
    // Throws unless every byte was read.
    void ExpectEnd() const;

private:
    void Need(std::size_t n) const;
    std::span<const std::uint8_t> m_Bytes;
    std::size_t m_Pos = 0;
};

// Remote-call arguments: a u8 count, then per value a u8 tag (the RoomArgType plus one) and the value.
std::vector<std::uint8_t> EncodeRoomArgs(const RoomArgs& args);
RoomArgs DecodeRoomArgs(std::span<const std::uint8_t> bytes);
// The seats a start call (kRoomStartCall) names: its first string array, when `args` decode and
// hold one.
std::optional<std::vector<std::string>> StartSeatsOf(std::span<const std::uint8_t> args);

// --- Operations, client to service. The alternatives' order is the wire's kind byte.
struct RoomOpConnect {
    std::string m_UserId;
    std::string m_NickName;
    std::string m_GameVersion;
};
struct RoomOpDisconnect {};
struct RoomOpJoinLobby {};
struct RoomOpCreateRoom {
    std::string m_Name;
    RoomOptions m_Options;
};
struct RoomOpJoinRoom {
    std::string m_Name;
};
struct RoomOpJoinRandom {};
struct RoomOpLeaveRoom {
    bool m_BecomeInactive = false;
};
struct RoomOpSetProperty {
    std::string m_Key;
    std::string m_Value;
};
struct RoomOpSetVisible {
    bool m_Visible = true;
};
struct RoomOpInstantiate {
    std::string m_TemplateName;
};
struct RoomOpRpc {
    std::int32_t m_ViewId = 0;
    RoomRpcTarget m_Target = RoomRpcTarget::AllViaServer;
    std::string m_Method;
    std::vector<std::uint8_t> m_Args;  // EncodeRoomArgs; the service never opens them
};
// The users a started room still admits (at most kRoomMaxSeats).
struct RoomOpSetSeats {
    std::vector<std::string> m_UserIds;
};
inline constexpr std::size_t kRoomMaxSeats = 255;
using RoomOp = std::variant<RoomOpConnect, RoomOpDisconnect, RoomOpJoinLobby, RoomOpCreateRoom, RoomOpJoinRoom,
                            RoomOpJoinRandom, RoomOpLeaveRoom, RoomOpSetProperty, RoomOpSetVisible,
                            RoomOpInstantiate, RoomOpRpc, RoomOpSetSeats>;

// --- Events, service to client.
enum class RoomFailedOp : std::uint8_t { CreateRoom, JoinRoom, JoinRandom };

struct RoomEvConnected {};
struct RoomEvConnectedToMaster {};
struct RoomEvDisconnected {
    RoomDisconnectCause m_Cause = RoomDisconnectCause::None;
};
struct RoomEvJoinedLobby {};
struct RoomEvLeftLobby {};
struct RoomEvCreatedRoom {};
struct RoomEvOpFailed {
    RoomFailedOp m_Op = RoomFailedOp::JoinRoom;
    std::int16_t m_Code = 0;
    std::string m_Message;
};
// The room as the joiner first sees it. Players carry actor number, user id and nickname.
struct RoomEvJoinedRoom {
    std::string m_Name;
    int m_MaxPlayers = 0;
    bool m_IsOpen = true;
    bool m_IsVisible = true;
    std::map<std::string, std::string> m_Properties;
    std::vector<RoomPlayer> m_Players;
    int m_MasterActor = 0;
    int m_LocalActor = 0;
};
struct RoomEvLeftRoom {};
struct RoomEvPlayerJoined {
    RoomPlayer m_Player;
};
struct RoomEvPlayerLeft {
    int m_ActorNumber = 0;
    int m_MasterActor = 0;  // the master after the leave
};
struct RoomEvPropertyChanged {
    std::string m_Key;
    std::string m_Value;
    RoomSender m_Writer;
};
struct RoomEvVisibilityChanged {
    bool m_Visible = true;
    RoomSender m_Writer;
};
struct RoomEvObjectCreated {
    RoomObject m_Object;
};
struct RoomEvCall {
    std::int32_t m_ViewId = 0;
    RoomRpcTarget m_Target = RoomRpcTarget::AllViaServer;
    std::string m_Method;
    std::vector<std::uint8_t> m_Args;
    RoomSender m_Sender;
};
struct RoomEvServiceFault {
    RoomServiceFault m_Fault = RoomServiceFault::CallNotStored;
    std::string m_What;
};
using RoomEvent = std::variant<RoomEvConnected, RoomEvConnectedToMaster, RoomEvDisconnected, RoomEvJoinedLobby,
                               RoomEvLeftLobby, RoomEvCreatedRoom, RoomEvOpFailed, RoomEvJoinedRoom, RoomEvLeftRoom,
                               RoomEvPlayerJoined, RoomEvPlayerLeft, RoomEvPropertyChanged,
                               RoomEvVisibilityChanged, RoomEvObjectCreated, RoomEvCall, RoomEvServiceFault>;

std::vector<std::uint8_t> EncodeRoomOp(const RoomOp& op);
RoomOp DecodeRoomOp(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> EncodeRoomEvent(const RoomEvent& event);
RoomEvent DecodeRoomEvent(std::span<const std::uint8_t> bytes);

}  // namespace plat
