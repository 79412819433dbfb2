// Which room service a client runs on: the NATS one when the settings name its address, else
// the offline one (offline play works either way); and the one door through which a login's
// credentials reach the service that needs them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/room/RoomClient.h"
#include "platform/room/auth/NatsDeployment.h"
#include "platform/storage/Settings.h"

namespace plat {

// The setting with the room service's address for online play: "nats://host:port", or several
// such addresses of one cluster separated by commas.
inline constexpr const char* kRoomServiceUrlSetting = "room_service_url";

// The setting's text as one comma-separated list of nats:// or tls:// addresses (blanks around
// them dropped); none (with the reason) for a text that is no such list.
std::optional<std::string> RoomServiceUrls(const std::string& setting, std::string& error);

// The NATS service for a valid address setting; the offline one without a setting, and for an
// unusable one (an error line says why).
std::unique_ptr<RoomClient> MakeRoomService(const SettingsStore& settings, RoomClientSettings client = {});

// Hands a login's room credentials to the service; false when the service takes none (the
// offline one).
bool SetRoomServiceCredentials(RoomService& service, NatsUserCredentials credentials);

}  // namespace plat
