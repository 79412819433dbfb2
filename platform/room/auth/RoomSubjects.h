// The room service's names on NATS, shared by the players' service, the room authority and whoever
// issues credentials: buckets, stream and subject names, and the permissions of each identity.
//
// Players talk only to the authority: they publish their requests on subjects that end in (or are
// bound to) their own user id and hear only subjects under their own id. The authority alone
// writes the rooms' streams and buckets; the server delivers a room's records to an admitted
// member through a consumer the authority made for it, onto that member's own subject.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/room/auth/NatsJwt.h"

namespace plat::roomnats {

inline constexpr const char* kDirectoryBucket = "QELROOMS";  // (game version, room name) -> room entry
inline constexpr const char* kLeaseBucket = "QELLEASE";      // "n.<instance>" -> an authority instance's sign of life

// What a player's connection may send in one message and hold open (set in its credentials).
inline constexpr int kPlayerMaxPayload = 8192;
inline constexpr int kPlayerMaxSubscriptions = 16;

// A user id that can stand in a subject: 1 to 64 of [A-Za-z0-9_-].
bool IsValidUserToken(std::string_view userId);
// A room incarnation token: "i" and 16 lower-case hex digits.
bool IsValidIncarnation(std::string_view incarnation);
// A client's link token (the last-but-one token of its event subjects): 1 to 32 of [a-z0-9].
bool IsValidLinkToken(std::string_view token);
std::string HexOf(std::string_view bytes);

// "v<hex version>.r<hex name>": names of any bytes stay one key of safe characters.
std::string DirectoryKey(std::string_view gameVersion, std::string_view roomName);
std::string DirectoryPrefix(std::string_view gameVersion);  // the keys of one game version: prefix + ">"
// The room name inside a directory key, when the key is one.
std::optional<std::string> RoomNameOfKey(std::string_view key);
// The key of an authority instance's sign of life in the lease bucket.
std::string InstanceKey(std::string_view instance);

// --- A room's stream: the records the authority wrote, by member and by the service itself.
std::string StreamName(std::string_view incarnation);                           // "QELR_<inc>"
std::string LogSubject(std::string_view incarnation, std::string_view userId);  // qel.<inc>.log.<uid>
std::string LogSubjects(std::string_view incarnation);                          // qel.<inc>.log.*
std::string ServiceSubject(std::string_view incarnation);                       // qel.<inc>.svc
// The member a stored record speaks for: its user id, "" for the service's own records, nullopt
// when the subject is not one of the room's.
std::optional<std::string> SenderOfRecord(std::string_view subject, std::string_view incarnation);

// --- Player to authority.
std::string LobbySubject(std::string_view userId);  // qel.lobby.<uid>: any authority instance
inline constexpr const char* kLobbySubjects = "qel.lobby.*";
inline constexpr const char* kLobbyQueue = "qel-authority";
std::string RoomInSubject(std::string_view incarnation, std::string_view userId);  // qel.in.<inc>.<uid>: the room's owner
std::string RoomInSubjects(std::string_view incarnation);                          // qel.in.<inc>.*
// The user whose connection published on a lobby subject, or "".
std::string UserOfLobbySubject(std::string_view subject);
// (incarnation, user) of a room subject, when it is one.
std::optional<std::pair<std::string, std::string>> ParseRoomInSubject(std::string_view subject);

// --- Authority to player.
std::string AnswerSubject(std::string_view userId, std::string_view link);    // qel.ev.<uid>.<link>.a
// Where the server delivers the records of one room session: qel.ev.<uid>.<link>.s<16 hex digits>.
std::string DeliverySubject(std::string_view userId, std::string_view link, std::uint64_t joinToken);

// What a player may do: publish its own lobby and room requests, hear its own event subjects;
// no stream, consumer or bucket rights, no replies to anyone, small messages.
NatsUserPermissions RoomUserPermissions(std::string_view userId);
// The authority's own user: everything in the game account.
NatsUserPermissions RoomAuthorityPermissions();
// The authority's user of the system account: the game account's connection events and the
// servers' connection lists.
NatsUserPermissions RoomSystemPermissions(std::string_view gameAccountPublicKey);

}  // namespace plat::roomnats
