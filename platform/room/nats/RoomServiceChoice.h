// Which room service a client runs on: the NATS one when the settings name its address, else
// the offline one (offline play works either way).
#pragma once

#include <memory>

#include "platform/room/RoomClient.h"
#include "platform/storage/Settings.h"

namespace plat {

// The setting with the room service's address for online play, "nats://host:port".
inline constexpr const char* kRoomServiceUrlSetting = "room_service_url";

std::unique_ptr<RoomClient> MakeRoomService(const SettingsStore& settings, RoomClientSettings client = {});

}  // namespace plat
