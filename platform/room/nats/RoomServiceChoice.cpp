// The choice of room service from the settings.
#include "platform/room/nats/RoomServiceChoice.h"

#include "platform/room/OfflineRoomService.h"
#include "platform/room/nats/NatsRoomService.h"

namespace plat {

std::unique_ptr<RoomClient> MakeRoomService(const SettingsStore& settings, RoomClientSettings client) {
    const std::string url = settings.GetString(kRoomServiceUrlSetting);
    if (url.empty()) return std::make_unique<OfflineRoomService>(client);
    NatsRoomSettings s;
    s.m_Url = url;
    s.m_Client = client;
    return std::make_unique<NatsRoomService>(s);
}

}  // namespace plat
