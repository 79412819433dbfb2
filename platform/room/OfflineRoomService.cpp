// The offline-only room service.
#include "platform/room/OfflineRoomService.h"

#include "platform/core/Log.h"

namespace plat {

bool OfflineRoomService::OnlineOpen() {
    Log::Warning("room service: there is no online room service to connect to");
    return false;
}

}  // namespace plat
