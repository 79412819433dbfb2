// The client's room session: the room service chosen from the settings, the hooks that tie the
// session to the client's screens, managers and game-server senders, and the RoomnetManager
// object that serves it for the client's whole life.
#pragma once
#include <memory>

#include "client/session/RoomnetSession.h"
#include "platform/room/RoomService.h"

namespace plat {
class Engine;
}

// The hooks of the client's session: its screens (the lobby among them) through their slots.
RoomnetHooks ClientRoomnetHooks();
// Makes the client's RoomnetManager (kept across scene loads) on this service, unless one
// exists; answers it.
class RoomnetManager;
RoomnetManager& InstallRoomSession(plat::Engine& engine, plat::RoomService& room);
// Destroys the client's RoomnetManager at once (before its service goes).
void RemoveRoomSession(plat::Engine& engine);
