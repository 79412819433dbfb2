// The networked side of one NatsRoomService: a worker thread that owns the NATS connection (which
// reconnects by itself), runs the link's logic (RoomLinkCore) on the operations of the client and
// on what arrives, and hands back encoded events and log lines for the client's next Pump.
// Everything it queues is bounded: what arrives beyond its limits is dropped and asked for again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/core/Log.h"
#include "platform/room/auth/NatsDeployment.h"
#include "platform/room/nats/RoomLinkCore.h"

namespace plat {

class NatsRoomLink {
public:
    // What the worker hands back: an encoded RoomEvent, or a line for the engine log.
    struct LogLine {
        LogLevel m_Level = LogLevel::Info;
        std::string m_Text;
    };
    using Output = std::variant<std::vector<std::uint8_t>, LogLine>;

    NatsRoomLink(std::string url, NatsUserCredentials credentials, NatsRoomTimings timings);
    // Stops the worker and drops the connection without leaving anything (like a vanished process).
    ~NatsRoomLink();
    NatsRoomLink(const NatsRoomLink&) = delete;
    NatsRoomLink& operator=(const NatsRoomLink&) = delete;

    // One encoded operation of the client, carried out after those before it.
    void Send(std::vector<std::uint8_t> op);
    std::vector<Output> Take();
    // New credentials (a fresh login): used from the next sign-in on, and their expiry watched.
    void SetCredentials(NatsUserCredentials credentials);
    // The server's Unix time minus the process's monotonic clock, in ms, once sampled.
    std::optional<std::int64_t> ServerOffsetMs() const;
    // Operations handed over and not yet done with (sent and unconfirmed, or queued).
    std::size_t Unsettled() const { return m_Unsettled->load(); }
    // Nothing queued or under way, no operation unconfirmed, nothing waiting to be taken.
    bool Idle() const;

    class Worker;

private:
    std::shared_ptr<struct NatsRoomMailbox> m_Mailbox;
    std::shared_ptr<std::atomic<std::size_t>> m_Unsettled;
    std::unique_ptr<Worker> m_Worker;
    std::thread m_Thread;
};

}  // namespace plat
