// The choice of room service from the settings, and the credentials' door.
#include "platform/room/nats/RoomServiceChoice.h"

#include "platform/core/Log.h"
#include "platform/room/OfflineRoomService.h"
#include "platform/room/nats/NatsRoomService.h"

namespace plat {

namespace {
// Strips spaces and tabs only, so a line break stays in the text. "  a b " has its first kept
// character at 2 and its last at 4, so three characters, "a b", come back. A blank text returns
// early, because substr would throw on npos.
std::string Trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}
}  // namespace

std::optional<std::string> RoomServiceUrls(const std::string& setting, std::string& error) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = setting.find(',', start);
        const std::string url = Trim(setting.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const bool scheme = url.rfind("nats://", 0) == 0 || url.rfind("tls://", 0) == 0;
        const std::size_t host = url.find("://") + 3;
        if (!scheme || url.size() <= host || url.find_first_of(" \t,\"'\\") != std::string::npos) {
            error = "\"" + url + "\" is not a nats:// or tls:// address";
            return std::nullopt;
        }
        if (!out.empty()) out += ',';
        out += url;
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

std::unique_ptr<RoomClient> MakeRoomService(const SettingsStore& settings, RoomClientSettings client) {
    const std::string setting = settings.GetString(kRoomServiceUrlSetting);
    // A blank setting has to be caught here, since RoomServiceUrls would report it as an error and
    // offline play by choice would log one.
    if (Trim(setting).empty()) return std::make_unique<OfflineRoomService>(client);
    std::string error;
    const std::optional<std::string> urls = RoomServiceUrls(setting, error);
    if (!urls) {
        Log::Error(std::string("room service: the setting ") + kRoomServiceUrlSetting + " is unusable (" + error +
                   "); only offline play is possible");
        return std::make_unique<OfflineRoomService>(client);
    }
    NatsRoomSettings s;
    s.m_Url = *urls;
    s.m_Client = client;
    return std::make_unique<NatsRoomService>(s);
}

bool SetRoomServiceCredentials(RoomService& service, NatsUserCredentials credentials) {
    // The pointer form of the cast gives null for another kind of service, where the reference
    // form would throw.
    auto* nats = dynamic_cast<NatsRoomService*>(&service);
    if (!nats) return false;
    nats->SetCredentials(std::move(credentials));
    return true;
}

}  // namespace plat
