// Helpers of the NATS room tests: a world of peers on a private server and its authority, a raw
// connection that speaks to the server directly with some user's credentials as a login gives
// them (the way a modified client would), and the authority's own view of the buckets.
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

inline std::int64_t NowUnix() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class NatsPeers : public testing::Test {
protected:
    explicit NatsPeers(int authorities = 1) : m_World(authorities) {}

    void Settle() { m_World.Advance(0.5); }
    bool Until(const std::function<bool()>& done, double seconds = 15) {
        for (double t = 0; t < seconds; t += 0.05) {
            if (done()) return true;
            m_World.Wait(0.05);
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
    // A connection of the user's own with the credentials a login gives, outside any room
    // service. `refusals` must outlive the connection.
    std::unique_ptr<natsio::Connection> Raw(const std::string& userId, RefusalLog* refusals = nullptr) {
        return Open(m_World.Server().Credentials(userId), refusals);
    }
    std::unique_ptr<natsio::Connection> Open(const NatsUserCredentials& credentials, RefusalLog* refusals = nullptr) {
        natsio::Connection::Options o;
        o.m_Url = m_World.Server().Url();
        o.m_Credentials = credentials;
        o.m_RequestTimeoutMs = 500;
        if (refusals) o.m_OnError = [refusals](const std::string& e) { refusals->Add(e); };
        natsio::ConnectOutcome outcome;
        std::string error;
        auto c = natsio::Connection::Open(o, outcome, error);
        EXPECT_TRUE(c) << error;
        return c;
    }
    // The authority's view of the buckets (a user of its own, as privileged as it is).
    std::unique_ptr<natsio::Connection> Privileged() {
        const NatsDeployment& d = m_World.Server().Deployment();
        return Open(IssueAuthorityUser(d.m_AuthoritySigner.Seed(), d.m_Account.PublicKey(), "test-view", NowUnix()));
    }
    // The room's directory entry as the authority wrote it ("" when there is none).
    std::string EntryOf(const std::string& room) {
        auto c = Privileged();
        std::string error;
        auto dir = c->OpenBucket(roomnats::kDirectoryBucket, 0, error);
        natsio::Bucket::Entry e;
        if (!dir || dir->Get(roomnats::DirectoryKey("0.0.17", room), e) != natsio::Bucket::Status::Ok) return {};
        return e.m_Value;
    }
    std::string Incarnation(const std::string& room) {
        const std::string entry = EntryOf(room);
        return entry.empty() ? std::string() : nlohmann::json::parse(entry).value("inc", "");
    }
    static std::vector<int> Actors(RoomService& s) {
        std::vector<int> out;
        for (const RoomPlayer& p : s.CurrentRoomPlayers()) out.push_back(p.m_ActorNumber);
        return out;
    }

    NatsWorld m_World;
    std::deque<Peer> m_Peers;
};

}  // namespace roomtest
