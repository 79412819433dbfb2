// Helpers of the NATS room tests: a world of peers on a private server, and a raw connection
// that speaks to the server directly with some user's credentials (the way a modified client would).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/room/auth/RoomSubjects.h"
#include "platform/room/nats/NatsClient.h"
#include "platform/room/nats/tests/NatsWorld.h"

namespace roomtest {

// The engine log, captured and kept off standard error while it lives.
struct QuietLog : LogCapture {
    QuietLog() { Log::SetEchoToStderr(false); }
    ~QuietLog() { Log::SetEchoToStderr(true); }
};

// What the server refused of a raw connection, written on the client's thread.
class RefusalLog {
public:
    void Add(const std::string& e) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.push_back(e);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
};

class NatsPeers : public testing::Test {
protected:
    void Settle() { m_World.Advance(0.5); }
    bool Until(const std::function<bool()>& done, double seconds = 15) {
        for (double t = 0; t < seconds; t += 0.1) {
            if (done()) return true;
            m_World.Wait(0.1);
        }
        return done();
    }
    Peer& Add(const std::string& userId) {
        Peer& p = m_Peers.emplace_back();
        p.m_Service = &m_World.NewClient(userId);
        p.m_Probe = std::make_unique<RoomProbe>(*p.m_Service);
        return p;
    }
    Peer& Connect(const std::string& userId) {
        Peer& p = Add(userId);
        EXPECT_TRUE(p.S().Connect());
        Settle();
        EXPECT_TRUE(p.S().IsConnectedAndReady()) << userId;
        return p;
    }
    void Host(Peer& host, const std::string& name, RoomOptions options = Seats(8)) {
        ASSERT_TRUE(host.S().CreateRoom(name, options));
        Settle();
        ASSERT_TRUE(host.S().InRoom());
        ASSERT_TRUE(host.S().InstantiateRoomObject("Network/NetworkView"));
        Settle();
    }
    // The host's room with the network object, and the guest in it.
    void Meet(Peer& host, Peer& guest, const std::string& name) {
        Host(host, name);
        Join(guest, name);
    }
    void Join(Peer& p, const std::string& name) {
        ASSERT_TRUE(p.S().JoinRoom(name));
        Settle();
        ASSERT_TRUE(p.S().InRoom()) << p.S().LocalUserId();
    }
    void Kill(Peer& p) {
        p.m_Probe.reset();
        m_World.Kill(*p.m_Service);
        p.m_Service = nullptr;
    }
    // A connection of the user's own, outside any room service.
    // `refusals` must outlive the connection.
    std::unique_ptr<natsio::Connection> Raw(const std::string& userId, RefusalLog* refusals = nullptr) {
        natsio::Connection::Options o;
        o.m_Url = m_World.Server().Url();
        o.m_Credentials = m_World.Server().Credentials(userId);
        o.m_RequestTimeoutMs = 500;
        if (refusals) o.m_OnError = [refusals](const std::string& e) { refusals->Add(e); };
        natsio::ConnectOutcome outcome;
        std::string error;
        auto c = natsio::Connection::Open(o, outcome, error);
        EXPECT_TRUE(c) << error;
        return c;
    }
    // The room's current incarnation, read from the directory as anyone may.
    std::string Incarnation(natsio::Connection& c, const std::string& room) {
        std::string error;
        auto dir = c.OpenBucket(roomnats::kDirectoryBucket, 0, error);
        natsio::Bucket::Entry e;
        if (!dir || dir->Get(roomnats::DirectoryKey("0.0.17", room), e) != natsio::Bucket::Status::Ok) return {};
        return nlohmann::json::parse(e.m_Value).value("inc", "");
    }

    NatsWorld m_World;
    std::deque<Peer> m_Peers;
};

}  // namespace roomtest
