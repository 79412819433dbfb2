// The room service with only its offline side: a local room "offline" in which the local player is
// master, room properties as a map, a local clock, and every call delivered at once. Connecting fails.
#pragma once

#include "platform/room/RoomClient.h"

namespace plat {

class OfflineRoomService final : public RoomClient {
public:
    explicit OfflineRoomService(RoomClientSettings settings = {}) : RoomClient(settings) {}

private:
    bool OnlineOpen() override;
    void OnlineSend(std::vector<std::uint8_t>) override {}
    void OnlineClose() override {}
    std::optional<std::uint32_t> OnlineServerTimeMs() const override { return std::nullopt; }
};

}  // namespace plat
