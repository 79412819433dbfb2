// Test kit of the room service: a probe that records what one client sees as text lines and
// answers on every room object with the test methods, and the world a scenario runs in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/room/RoomHubScheduler.h"
#include "platform/room/RoomService.h"

namespace roomtest {

using namespace plat;

// The methods every room object gets in the tests.
inline const RoomArgTypes kNoteSignature{RoomArgType::String};
inline const RoomArgTypes kMixSignature{RoomArgType::Double, RoomArgType::StringArray, RoomArgType::ByteArray,
                                        RoomArgType::String, RoomArgType::Short,       RoomArgType::Int,
                                        RoomArgType::Float};

// Records one client's callbacks and calls, in arrival order, as lines:
//   "connected", "master-server", "disconnected Cause", "lobby+", "lobby-", "created", "joined NAME",
//   "left", "create-failed CODE", "join-failed CODE", "random-failed CODE", "player+ ACTOR", "player- ACTOR",
//   "master ACTOR", "prop KEY=VALUE by ACTOR", "object VIEW TEMPLATE by ACTOR", "object- VIEW",
//   "note TEXT from ACTOR USERID [master]", "fault KIND"
class RoomProbe : public RoomCallbacks {
public:
    explicit RoomProbe(RoomService& service) : m_Service(service) { service.SetCallbacks(this); }
    ~RoomProbe() override { m_Service.SetCallbacks(nullptr); }

    RoomService& Service() { return m_Service; }
    const std::vector<std::string>& Lines() const { return m_Lines; }
    // The lines that start with `prefix`.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& l : m_Lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // The texts of the "Note" calls, in arrival order.
    std::vector<std::string> Notes() const {
        std::vector<std::string> out;
        for (const RoomRpcCall& c : m_Calls)
            if (c.m_Method == "Note") out.push_back(std::get<std::string>(c.m_Args[0]));
        return out;
    }
    const std::vector<RoomRpcCall>& Calls() const { return m_Calls; }
    bool Has(const std::string& line) const { return std::find(m_Lines.begin(), m_Lines.end(), line) != m_Lines.end(); }
    void Clear() {
        m_Lines.clear();
        m_Calls.clear();
    }
    int Depth() const { return m_MaxDepth; }
    // Runs inside the "Note" handler after the call was recorded.
    std::function<void(const RoomRpcCall&)> m_OnNote;

    void OnConnected() override { Add("connected"); }
    void OnConnectedToMaster() override { Add("master-server"); }
    void OnDisconnected(RoomDisconnectCause cause) override {
        Add(std::string("disconnected ") + RoomDisconnectCauseName(cause));
    }
    void OnJoinedLobby() override { Add("lobby+"); }
    void OnLeftLobby() override { Add("lobby-"); }
    void OnCreatedRoom() override { Add("created"); }
    void OnCreateRoomFailed(std::int16_t code, const std::string&) override { Add("create-failed " + std::to_string(code)); }
    void OnJoinedRoom() override { Add("joined " + m_Service.CurrentRoomName()); }
    void OnJoinRoomFailed(std::int16_t code, const std::string&) override { Add("join-failed " + std::to_string(code)); }
    void OnJoinRandomFailed(std::int16_t code, const std::string&) override { Add("random-failed " + std::to_string(code)); }
    void OnLeftRoom() override { Add("left"); }
    void OnPlayerEnteredRoom(const RoomPlayer& p) override { Add("player+ " + std::to_string(p.m_ActorNumber)); }
    void OnPlayerLeftRoom(const RoomPlayer& p) override { Add("player- " + std::to_string(p.m_ActorNumber)); }
    void OnMasterClientSwitched(const RoomPlayer& p) override { Add("master " + std::to_string(p.m_ActorNumber)); }
    void OnRoomPropertyChanged(const std::string& key, const std::string& value, const RoomSender& writer) override {
        Add("prop " + key + "=" + value + " by " + std::to_string(writer.m_ActorNumber));
    }
    void OnRoomObjectCreated(const RoomObject& o) override {
        Add("object " + std::to_string(o.m_ViewId) + " " + o.m_TemplateName + " by " +
            std::to_string(o.m_Creator.m_ActorNumber));
        m_Service.RegisterRpc(o.m_ViewId, "Note", kNoteSignature, [this](const RoomRpcCall& c) {
            ++m_Depth;
            m_MaxDepth = std::max(m_MaxDepth, m_Depth);
            m_Calls.push_back(c);
            Add("note " + std::get<std::string>(c.m_Args[0]) + " from " + std::to_string(c.m_Sender.m_ActorNumber) +
                " " + c.m_Sender.m_UserId + (c.m_Sender.m_IsMaster ? " master" : ""));
            if (m_OnNote) m_OnNote(c);
            --m_Depth;
        });
        m_Service.RegisterRpc(o.m_ViewId, "Mix", kMixSignature, [this](const RoomRpcCall& c) { m_Calls.push_back(c); });
    }
    void OnRoomObjectDestroyed(int viewId) override { Add("object- " + std::to_string(viewId)); }
    void OnServiceFault(RoomServiceFault fault, const std::string&) override {
        Add(std::string("fault ") + RoomServiceFaultName(fault));
    }

private:
    void Add(std::string line) { m_Lines.push_back(std::move(line)); }
    RoomService& m_Service;
    std::vector<std::string> m_Lines;
    std::vector<RoomRpcCall> m_Calls;
    int m_Depth = 0;
    int m_MaxDepth = 0;
};

inline RoomOptions Seats(int maxPlayers) {
    RoomOptions o;
    o.m_MaxPlayers = maxPlayers;
    return o;
}

inline bool Note(RoomService& s, const std::string& text, RoomRpcTarget target = RoomRpcTarget::AllViaServer,
                 int viewId = 1) {
    return s.Rpc(viewId, "Note", target, {RoomArg{text}});
}

// Names a new client of a world as the worlds do: its user id, "nick-" + id, game version "0.0.17".
inline void Introduce(RoomService& s, const std::string& userId) {
    s.SetAuthUserId(userId);
    s.SetNickName("nick-" + userId);
    s.SetGameVersion("0.0.17");
}

// Where a scenario runs: clients of one service, and time that can be moved on.
class RoomTestWorld {
public:
    virtual ~RoomTestWorld() = default;
    // A new client with this user id (nickname "nick-" + id, game version "0.0.17"), not connected.
    // `faults` apply where the world can inject them.
    virtual RoomService& NewClient(const std::string& userId, const RoomLinkFaults& faults = {}) = 0;
    // The client's process ends without a word: its connection vanishes. The reference dies.
    virtual void Kill(RoomService& client) = 0;
    // Moves time on by `seconds`, every live client pumping once per frame.
    virtual void Advance(double seconds) = 0;
    // As Advance, and at least as much real time passes (for what a service times on real time).
    virtual void Wait(double seconds) { Advance(seconds); }
};

// A named way to make a world; the name shows in the test names.
struct RoomWorldFactory {
    std::string m_Name;
    std::function<std::unique_ptr<RoomTestWorld>()> m_Make;
};
inline void PrintTo(const RoomWorldFactory& f, std::ostream* os) { *os << f.m_Name; }

// A client with its probe, connected and ready.
struct Peer {
    RoomService* m_Service = nullptr;
    std::unique_ptr<RoomProbe> m_Probe;
    RoomService& S() { return *m_Service; }
    RoomProbe& P() { return *m_Probe; }
};

// Four clients send through-server calls every frame over links with latency and jitter while one
// of them loses some of its unbuffered calls; returns the through-server calls each one saw.
inline std::vector<std::vector<std::string>> RunFourClientsUnderFaults(RoomTestWorld& world, int frames) {
    RoomLinkFaults faults;
    faults.m_LatencySeconds = 0.01;
    faults.m_JitterSeconds = 0.03;
    RoomLinkFaults lossy = faults;
    lossy.m_UnbufferedCallDropRate = 0.01;
    std::deque<Peer> peers;
    const char* ids[] = {"201", "202", "203", "204"};
    for (int i = 0; i < 4; ++i) {
        Peer& p = peers.emplace_back();
        p.m_Service = &world.NewClient(ids[i], i == 3 ? lossy : faults);
        p.m_Probe = std::make_unique<RoomProbe>(*p.m_Service);
        p.S().Connect();
    }
    world.Advance(0.5);
    peers[0].S().CreateRoom("p42", Seats(8));
    world.Advance(0.5);
    peers[0].S().InstantiateRoomObject("Network/NetworkView");
    for (int i = 1; i < 4; ++i) peers[i].S().JoinRoom("p42");
    world.Advance(0.5);
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < 4; ++i) {
            const RoomRpcTarget target = (f + i) % 2 ? RoomRpcTarget::AllViaServer : RoomRpcTarget::AllBufferedViaServer;
            Note(peers[i].S(), std::string(ids[i]) + ":" + std::to_string(f), target);
        }
        world.Advance(0.01);
    }
    world.Advance(1);
    std::vector<std::vector<std::string>> seen;
    for (Peer& p : peers) seen.push_back(p.P().Notes());
    return seen;
}

}  // namespace roomtest
