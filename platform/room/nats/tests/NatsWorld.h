// The scenario world of the NATS room service: clients of one private nats-server, on a clock
// that runs with real time and can be moved ahead in jumps (so that a room's 60 s of emptiness
// take no real minute), pumped until their links are quiet.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/room/nats/NatsRoomService.h"
#include "platform/room/nats/testkit/NatsTestServer.h"
#include "platform/room/tests/RoomTestKit.h"

namespace roomtest {

// The process's clocks plus a jump ahead that only tests make.
class JumpClock final : public WallClock {
public:
    std::int64_t LocalTicks() const override { return m_System.LocalTicks() + m_Jump.load(); }
    std::int64_t MonotonicTicks() const override { return m_System.MonotonicTicks() + m_Jump.load(); }
    void Jump(std::int64_t ticks) { m_Jump += ticks; }

private:
    SystemClock m_System;
    std::atomic<std::int64_t> m_Jump{0};
};

// Timings of the tests: liveness questions three times a second, five misses to be gone.
inline NatsRoomTimings TestTimings() {
    NatsRoomTimings t;
    t.m_PingIntervalMs = 300;
    t.m_MissedPingsForGone = 5;
    return t;
}

class NatsWorld final : public RoomTestWorld {
public:
    NatsWorld() = default;

    RoomService& NewClient(const std::string& userId, const RoomLinkFaults& = {}) override {
        NatsRoomSettings settings;
        settings.m_Url = m_Server.Url();
        settings.m_Client.m_Clock = &m_Clock;
        settings.m_Timings = TestTimings();
        auto client = std::make_unique<NatsRoomService>(settings);
        client->SetCredentials(m_Server.Credentials(userId));
        Introduce(*client, userId);
        m_Clients.push_back(std::move(client));
        return *m_Clients.back();
    }

    void Kill(RoomService& client) override {
        std::erase_if(m_Clients, [&](const std::unique_ptr<NatsRoomService>& c) { return c.get() == &client; });
    }

    // Real time passes while the clients pump: a short step only briefly, a longer one until every
    // link has been quiet for a while. What real time did not cover the clock jumps over.
    void Advance(double seconds) override {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        const bool settle = seconds >= 0.2;
        auto quietSince = steady_clock::now();
        for (;;) {
            for (auto& c : m_Clients) c->Pump();
            const auto now = steady_clock::now();
            if (!AllIdle()) quietSince = now;
            if (settle ? (now - quietSince > milliseconds(60) || now - start > seconds_cap())
                       : now - start >= duration<double>(std::min(seconds, 0.002)))
                break;
            std::this_thread::sleep_for(milliseconds(1));
        }
        const double real = duration<double>(steady_clock::now() - start).count();
        if (seconds > real) m_Clock.Jump(static_cast<std::int64_t>((seconds - real) * kTicksPerSecond));
        for (auto& c : m_Clients) c->Pump();
    }

    void Wait(double seconds) override {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            for (auto& c : m_Clients) c->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    NatsTestServer& Server() { return m_Server; }
    JumpClock& Time() { return m_Clock; }
    NatsRoomService& Client(std::size_t i) { return *m_Clients.at(i); }

private:
    static std::chrono::seconds seconds_cap() { return std::chrono::seconds(10); }
    bool AllIdle() const {
        for (const auto& c : m_Clients)
            if (!c->LinkIdle()) return false;
        return true;
    }

    NatsTestServer m_Server;
    JumpClock m_Clock;
    std::vector<std::unique_ptr<NatsRoomService>> m_Clients;
};

}  // namespace roomtest
