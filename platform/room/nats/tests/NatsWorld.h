// The scenario world of the NATS room service: clients of one private nats-server and its room
// authority, on a clock that runs with real time and can be moved ahead in jumps (so that a
// room's 60 s of emptiness take no real minute), pumped until their links are quiet.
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

// Timings of the tests' clients: answers awaited and operations sent again a little sooner.
inline NatsRoomTimings TestTimings() {
    NatsRoomTimings t;
    t.m_ResendMs = 500;
    return t;
}

// Timings of the tests' authorities: a member whose connection closed goes after 1.5 s, an
// instance silent for 1.5 s has its rooms taken over.
inline RoomAuthorityTimings TestAuthorityTimings() {
    RoomAuthorityTimings t;
    t.m_GraceMs = 1500;
    t.m_LeaseMs = 250;
    t.m_StaleMs = 1500;
    t.m_AuditMs = 2000;
    return t;
}

class NatsWorld final : public RoomTestWorld {
public:
    explicit NatsWorld(int authorities = 1) : m_Server(Options(authorities, m_Clock)) {}

    RoomService& NewClient(const std::string& userId, const RoomLinkFaults& = {}) override {
        return NewService(userId, m_Server.Credentials(userId));
    }
    NatsRoomService& NewService(const std::string& userId, NatsUserCredentials credentials) {
        NatsRoomSettings settings;
        settings.m_Url = m_Server.Url();
        settings.m_Client.m_Clock = &m_Clock;
        settings.m_Timings = TestTimings();
        auto client = std::make_unique<NatsRoomService>(settings);
        client->SetCredentials(std::move(credentials));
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
    static NatsTestServerOptions Options(int authorities, const JumpClock& clock) {
        NatsTestServerOptions o;
        o.m_Authorities = authorities;
        o.m_Timings = TestAuthorityTimings();
        o.m_Clock = &clock;
        return o;
    }
    static std::chrono::seconds seconds_cap() { return std::chrono::seconds(10); }
    bool AllIdle() const {
        for (const auto& c : m_Clients)
            if (!c->LinkIdle()) return false;
        return true;
    }

    JumpClock m_Clock;  // before the server: its authorities read it
    NatsTestServer m_Server;
    std::vector<std::unique_ptr<NatsRoomService>> m_Clients;
};

}  // namespace roomtest
