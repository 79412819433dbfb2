// The room service's names on NATS, shared by the service and by whoever issues its credentials:
// buckets, stream and subject names, and the permissions that bind a user to its own subjects.
#pragma once

#include <string>
#include <string_view>

#include "platform/room/auth/NatsJwt.h"

namespace plat::roomnats {

inline constexpr const char* kDirectoryBucket = "QELROOMS";  // (game version, room name) -> room entry
inline constexpr const char* kLeaseBucket = "QELLEASE";      // room incarnation -> master lease
inline constexpr const char* kClockBucket = "QELCLOCK";      // user id -> the last clock sample

// A user id that can stand in a subject: 1 to 64 of [A-Za-z0-9_-].
bool IsValidUserToken(std::string_view userId);
// A room incarnation token: "i" and 16 lower-case hex digits.
bool IsValidIncarnation(std::string_view incarnation);
std::string HexOf(std::string_view bytes);

// "v<hex version>.r<hex name>": names of any bytes stay one key of safe characters.
std::string DirectoryKey(std::string_view gameVersion, std::string_view roomName);
std::string DirectoryPrefix(std::string_view gameVersion);  // the keys of one game version: prefix + ">"

std::string StreamName(std::string_view incarnation);                      // "QELR_<inc>"
std::string LogSubject(std::string_view incarnation, std::string_view userId);  // qel.<inc>.log.<uid>
std::string LogSubjects(std::string_view incarnation);                     // qel.<inc>.log.*
std::string DirectSubject(std::string_view incarnation, std::string_view userId);
std::string DirectSubjects(std::string_view incarnation);
// A liveness question from `from` to `to`, answered by `to` while its connection lives.
std::string PingSubject(std::string_view incarnation, std::string_view from, std::string_view to);
std::string PingsTo(std::string_view incarnation, std::string_view to);  // qel.<inc>.ping.*.<to>

// The last token of a room subject: the user whose connection published it (the server
// refuses anyone else on it). Empty when the subject is not of that form.
std::string SenderOfSubject(std::string_view subject, std::string_view incarnation, std::string_view kind);

// What a user may publish and subscribe to: its own room subjects, its clock key, the room
// buckets and the JetStream requests the service makes; never another user's subjects.
NatsUserPermissions RoomUserPermissions(std::string_view userId);

}  // namespace plat::roomnats
