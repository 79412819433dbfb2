// The NATS room service: the shared client on a worker link.
#include "platform/room/nats/NatsRoomService.h"

#include "platform/core/Log.h"
#include "platform/room/auth/RoomSubjects.h"
#include "platform/room/nats/RoomProtocol.h"

namespace plat {

// Connects the shared room client to a worker link: encoded operations go down through OnlineSend,
// and each OnlinePoll takes what the worker left, writing lines to the log and passing events to
// the client. The link exists only from a successful OnlineOpen to OnlineClose, so a null link
// means no connection, and the other methods allow for it. Credentials must be set before
// OnlineOpen.
NatsRoomService::NatsRoomService(NatsRoomSettings settings)
    : RoomClient(settings.m_Client), m_Settings(std::move(settings)) {}

// Ends the worker while the settings and credentials still exist.
NatsRoomService::~NatsRoomService() { m_Link.reset(); }

std::int64_t NatsRoomService::LocalMs() const {
    const WallClock& clock = m_Settings.m_Client.m_Clock ? *m_Settings.m_Client.m_Clock : Clock();
    return clock.MonotonicTicks() / kTicksPerMillisecond;
}

void NatsRoomService::SetCredentials(NatsUserCredentials credentials) {
    // The link gets its copy first, because the move below empties the parameter.
    if (m_Link) m_Link->SetCredentials(credentials);
    m_Credentials = std::move(credentials);
}

bool NatsRoomService::OnlineOpen() {
    if (m_Settings.m_Url.empty()) {
        Log::Warning("room service: no room service address is set");
        return false;
    }
    if (!m_Credentials) {
        Log::Warning("room service: there are no credentials for the room service (log in first)");
        return false;
    }
    m_Link = std::make_unique<NatsRoomLink>(m_Settings.m_Url, *m_Credentials, m_Settings.m_Timings);
    return true;
}

void NatsRoomService::OnlineSend(std::vector<std::uint8_t> op) {
    if (m_Link) m_Link->Send(std::move(op));
}

void NatsRoomService::OnlineClose() { m_Link.reset(); }

void NatsRoomService::OnlinePoll() {
    if (!m_Link) return;
    // The taken batch belongs to this loop, so event bytes can be moved out.
    for (NatsRoomLink::Output& out : m_Link->Take()) {
        if (auto* line = std::get_if<NatsRoomLink::LogLine>(&out)) Log::Write(line->m_Level, line->m_Text);
        else ReceiveFromService(std::move(std::get<std::vector<std::uint8_t>>(out)));
    }
}

std::optional<std::uint32_t> NatsRoomService::OnlineServerTimeMs() const {
    if (!m_Link) return std::nullopt;
    // Without a sample there is no time. The sum is cut to its low 32 bits and wraps: 4294967301
    // ms gives 5.
    const std::optional<std::int64_t> offset = m_Link->ServerOffsetMs();
    if (!offset) return std::nullopt;
    // The offset was taken against the process's clock; the room clock runs on the client's.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(LocalMs() + *offset));
}

bool NatsRoomService::OnlineMaySend(std::string& why) const {
    // With a limit of 3, a third unsettled operation blocks the next.
    if (!m_Link || m_Link->Unsettled() < m_Settings.m_Timings.m_MaxPendingOps) return true;
    why = std::to_string(m_Link->Unsettled()) + " calls are still waiting for the room service";
    return false;
}

// What the player's credentials let one message carry, less the room message around the operation.
std::size_t NatsRoomService::OnlineMaxOpBytes() const { return roomnats::kPlayerMaxPayload - kRoomMessageOverheadBytes; }

}  // namespace plat
