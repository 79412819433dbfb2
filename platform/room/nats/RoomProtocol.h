// What a player's room service and the room authority say to each other, as bytes (RoomWire's
// numbers and strings): the player's lobby requests (any authority instance answers), its
// messages to the owner of its room, and the authority's answers on the player's own subject.
// Every decoder throws RoomWireError on anything malformed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/room/RoomWire.h"

namespace plat {

// The player's connection as the server knows it, so that the authority can hear of its end.
struct RoomConnectionRef {
    std::string m_ServerId;
    std::uint64_t m_ClientId = 0;
};

// --- Lobby requests, player to any authority instance, on qel.lobby.<uid>.
struct LobbyClock {};
struct LobbyCreate {
    std::string m_Name;
    RoomOptions m_Options;
    std::string m_NickName;
    std::uint64_t m_JoinToken = 0;
    RoomConnectionRef m_Connection;
};
struct LobbyFind {
    std::string m_Name;
};
struct LobbyFindRandom {};
using LobbyBody = std::variant<LobbyClock, LobbyCreate, LobbyFind, LobbyFindRandom>;
struct LobbyRequest {
    std::uint32_t m_RequestId = 0;
    std::string m_LinkToken;  // where the answer goes: qel.ev.<uid>.<link>.a
    std::string m_GameVersion;
    LobbyBody m_Body;
};
std::vector<std::uint8_t> EncodeLobbyRequest(const LobbyRequest& request);
LobbyRequest DecodeLobbyRequest(std::span<const std::uint8_t> bytes);

// --- Room messages, player to the owner of the room, on qel.in.<inc>.<uid>.
// The first message of a session: an entry, under the session's join token.
struct RoomEnter {
    std::uint32_t m_RequestId = 0;
    std::string m_NickName;
    std::string m_GameVersion;
    RoomConnectionRef m_Connection;
};
// The session goes on over a new connection, or its deliveries had a gap: the room's records
// again from the one after `m_LastSequence` (a stream sequence).
struct RoomResume {
    std::uint64_t m_LastSequence = 0;
    RoomConnectionRef m_Connection;
};
// One operation of the session, numbered from 1; every number below `m_Floor` has been
// confirmed to the sender (stored and seen, or answered).
struct RoomSend {
    std::uint32_t m_Seq = 0;
    std::uint32_t m_Floor = 0;
    RoomOp m_Op;  // RoomOpLeaveRoom, RoomOpSetProperty, RoomOpSetVisible, RoomOpInstantiate or RoomOpRpc
};
// New credentials for the key the player holds, before its present ones expire.
struct RoomRenew {
    std::uint32_t m_RequestId = 0;
    std::string m_PublicKey;
};
using RoomBody = std::variant<RoomEnter, RoomResume, RoomSend, RoomRenew>;
struct RoomMessage {
    std::uint64_t m_JoinToken = 0;
    std::string m_LinkToken;
    RoomBody m_Body;
};
std::vector<std::uint8_t> EncodeRoomMessage(const RoomMessage& message);
// The most a RoomSend adds to its operation's bytes.
constexpr std::size_t kRoomMessageOverheadBytes = 1 + 8 + 1 + 32 + 4 + 4 + 4;
RoomMessage DecodeRoomMessage(std::span<const std::uint8_t> bytes);

// --- Answers, authority to player, on qel.ev.<uid>.<link>.a.
struct AnswerClock {
    std::uint32_t m_RequestId = 0;
    std::int64_t m_UnixMs = 0;
};
struct AnswerFailed {
    std::uint32_t m_RequestId = 0;
    std::int16_t m_Code = 0;
    std::string m_Message;
};
struct FoundRoom {
    std::string m_Incarnation;
    std::string m_Name;
};
// The rooms that may take the player, best first (one for a search by name).
struct AnswerFound {
    std::uint32_t m_RequestId = 0;
    std::vector<FoundRoom> m_Rooms;
};
struct AnswerAdmitted {
    std::uint32_t m_RequestId = 0;
    std::string m_Incarnation;
};
// The answer to a resume: the records come again (`m_Ok`), or the session is over.
struct AnswerResumed {
    std::string m_Incarnation;
    std::uint64_t m_JoinToken = 0;
    bool m_Ok = false;
};
struct Refusal {
    std::uint32_t m_Seq = 0;
    std::int16_t m_Code = 0;
    std::string m_Message;
};
// Every operation up to `m_UpTo` is done: stored (its record comes), relayed, or refused.
struct AnswerAcked {
    std::string m_Incarnation;
    std::uint64_t m_JoinToken = 0;
    std::uint32_t m_UpTo = 0;
    std::vector<Refusal> m_Refused;
};
// A member's direct call, as the authority relays it (the record form of its RoomOpRpc).
struct AnswerRelayed {
    std::string m_Incarnation;
    std::string m_Sender;
    std::vector<std::uint8_t> m_Record;
};
struct AnswerRenewed {
    std::uint32_t m_RequestId = 0;
    std::string m_Jwt;
    std::int64_t m_ExpiresUnix = 0;
};
// The room has a new owner (or the owner lost track of the member's connection): the member
// names its connection again with a resume.
struct AnswerCheck {
    std::string m_Incarnation;
    std::uint64_t m_JoinToken = 0;
};
using RoomAnswer = std::variant<AnswerClock, AnswerFailed, AnswerFound, AnswerAdmitted, AnswerResumed, AnswerAcked,
                                AnswerRelayed, AnswerRenewed, AnswerCheck>;
std::vector<std::uint8_t> EncodeRoomAnswer(const RoomAnswer& answer);
RoomAnswer DecodeRoomAnswer(std::span<const std::uint8_t> bytes);

// A refusal's code: the operation breaks the room's rules, the room's history is full, or the
// sender sends faster than the service takes.
namespace RoomRefusalCode {
constexpr std::int16_t Rules = 1;
constexpr std::int16_t Full = 2;
constexpr std::int16_t Rate = 3;
constexpr std::int16_t Failed = 4;
}  // namespace RoomRefusalCode

}  // namespace plat
