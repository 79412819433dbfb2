// The networked side of one NatsRoomService: a worker thread that owns the NATS connection,
// carries out the client's operations in order on the buckets and streams, rebuilds the current
// room from its stream, keeps the master lease and the members' liveness, samples the server's
// clock, and hands back encoded events and log lines for the client's next Pump.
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

namespace plat {

struct NatsRoomTimings {
    int m_ConnectTimeoutMs = 5000;
    int m_RequestTimeoutMs = 5000;
    int m_PingIntervalMs = 1000;   // liveness questions between members, and lease renewal
    int m_MissedPingsForGone = 3;  // unanswered questions after which a member counts as gone
    int m_ClockSampleIntervalMs = 10000;
};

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
    // The server's Unix time minus the process's monotonic clock, in ms, once sampled.
    std::optional<std::int64_t> ServerOffsetMs() const;
    // How far the client's clock is ahead of the process's monotonic clock (ms): the room clock
    // the worker writes runs on the client's clock.
    void SetClockSkewMs(std::int64_t skew) { m_SkewMs.store(skew); }
    // Nothing queued or under way, no own record on its way back from the room's stream, and
    // nothing waiting to be taken.
    bool Idle() const;

    class Worker;

private:
    std::shared_ptr<struct NatsRoomMailbox> m_Mailbox;
    std::atomic<std::int64_t> m_SkewMs{0};
    std::unique_ptr<Worker> m_Worker;
    std::thread m_Thread;
};

}  // namespace plat
