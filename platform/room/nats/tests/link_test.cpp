// The NATS room service beyond the shared scenarios: a server killed mid-match ridden out by
// every member by itself with nothing lost, credentials renewed before they expire without a
// cut, calls beyond the cap refused with a fault, a vanished process replaced by its user's next
// session at once, one room clock that wraps, a room without time to live, and the choice of
// service by the settings. These start a real nats-server and take a few seconds each.
#include <cmath>

#include "platform/core/Log.h"
#include "platform/room/nats/RoomServiceChoice.h"
#include "platform/room/nats/tests/NatsTestPeers.h"
#include "platform/storage/Settings.h"

namespace roomtest {
namespace {

class PlatRoomNatsLink : public NatsPeers {
protected:
    static std::vector<std::string> Unexpected(const RoomProbe& p) {
        std::vector<std::string> out;
        for (const std::string& l : p.Lines())
            if (l.rfind("disconnected", 0) == 0 || l == "left" || l.rfind("joined", 0) == 0 || l.rfind("fault", 0) == 0)
                out.push_back(l);
        return out;
    }
};

TEST_F(PlatRoomNatsLink, AServerKilledMidMatchIsRiddenOutByEveryMemberWithNothingLost) {
    QuietLog log;
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Peer& c = Connect("103");
    Meet(a, b, "p1");
    Join(c, "p1");
    for (Peer* p : {&a, &b, &c}) p->P().Clear();

    // Two members send a hundred calls a second each, before, during and after the server is
    // killed (SIGKILL) and started again; what they send while it is away is kept and sent again.
    int sent = 0;
    auto send = [&](double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            const std::string n = std::to_string(sent++);
            ASSERT_TRUE(Note(a.S(), std::string("a") + n, RoomRpcTarget::AllBufferedViaServer));
            ASSERT_TRUE(Note(b.S(), std::string("b") + n, RoomRpcTarget::AllViaServer));
            m_World.Wait(0.01);
        }
    };
    send(0.5);
    m_World.Server().Kill();
    send(0.5);
    m_World.Server().Start();
    send(1.0);
    const std::size_t total = 2u * sent;
    ASSERT_TRUE(Until([&] { return a.P().Notes().size() == total && b.P().Notes().size() == total && c.P().Notes().size() == total; }, 20))
        << a.P().Notes().size() << " " << b.P().Notes().size() << " " << c.P().Notes().size() << " of " << total;
    Settle();
    for (Peer* p : {&a, &b, &c}) {
        EXPECT_EQ(p->P().Notes(), a.P().Notes()) << "one order at every member";
        EXPECT_TRUE(Unexpected(p->P()).empty()) << "the session went on: " << testing::PrintToString(Unexpected(p->P()));
        EXPECT_TRUE(p->S().InRoom());
    }
    // Every call of each sender, once, in its own order.
    for (const char* who : {"a", "b"}) {
        std::vector<std::string> mine;
        for (const std::string& n : a.P().Notes())
            if (n[0] == who[0]) mine.push_back(n.substr(1));
        ASSERT_EQ(mine.size(), static_cast<std::size_t>(sent)) << who;
        for (int i = 0; i < sent; ++i) EXPECT_EQ(mine[i], std::to_string(i)) << who;
    }
    EXPECT_EQ(Actors(a.S()), (std::vector<int>{1, 2, 3}));

    // A newcomer gets the whole buffered log, the calls sent during the outage included.
    Peer& d = Connect("104");
    Join(d, "p1");
    EXPECT_EQ(d.P().Notes().size(), static_cast<std::size_t>(sent));
}

TEST_F(PlatRoomNatsLink, CredentialsExpiringMidMatchAreRenewedWithoutACut) {
    QuietLog log;
    // Credentials for 6 s: renewed by the room's owner two seconds before they expire; the server
    // ends the connection that signed in with the old ones when they expire, and the service
    // comes back with the new ones at once.
    Peer& a = m_Peers.emplace_back();
    a.m_Service = &m_World.NewService("101", m_World.Server().Credentials("101", 6));
    a.m_Probe = std::make_unique<RoomProbe>(*a.m_Service);
    ASSERT_TRUE(a.S().Connect());
    Settle();
    Peer& b = Connect("102");
    Meet(a, b, "p1");
    a.P().Clear();
    int sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(Note(a.S(), std::string("a") + std::to_string(sent), RoomRpcTarget::AllBufferedViaServer));
        ASSERT_TRUE(Note(b.S(), std::string("b") + std::to_string(sent), RoomRpcTarget::AllBufferedViaServer));
        ++sent;
        m_World.Wait(0.1);
    }
    ASSERT_TRUE(Until([&] { return a.P().Notes().size() == 2u * sent && b.P().Notes().size() == 2u * sent; }, 10));
    EXPECT_EQ(a.P().Notes(), b.P().Notes());
    EXPECT_TRUE(Unexpected(a.P()).empty()) << testing::PrintToString(Unexpected(a.P()));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "room service: credentials renewed"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "room service: connected again")) << "the old credentials did expire";
    EXPECT_TRUE(a.S().IsConnected());
}

TEST_F(PlatRoomNatsLink, CallsBeyondTheCapWaitingForTheServiceAreRefusedAndTheRestComeWhenAnAuthorityIsBack) {
    QuietLog log;
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Meet(a, b, "p1");
    m_World.Server().Authority(0).Crash();
    const std::size_t cap = TestTimings().m_MaxPendingOps;
    for (std::size_t i = 0; i < cap; ++i) ASSERT_TRUE(Note(a.S(), std::to_string(i), RoomRpcTarget::AllBufferedViaServer)) << i;
    EXPECT_FALSE(Note(a.S(), "over", RoomRpcTarget::AllBufferedViaServer));
    m_World.Advance(0.01);
    EXPECT_TRUE(a.P().Has("fault QueueFull"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "room service: \"Note\" not sent: 1024 calls are still waiting for the room service"));

    // A new instance takes the room over (its former owner stopped renewing its sign of life).
    m_World.Server().AddAuthority();
    ASSERT_TRUE(Until([&] { return b.P().Notes().size() == cap; }, 20)) << b.P().Notes().size();
    Settle();
    EXPECT_EQ(a.P().Notes(), b.P().Notes());
    EXPECT_EQ(b.P().Notes().back(), std::to_string(cap - 1));
    EXPECT_TRUE(Note(a.S(), "later", RoomRpcTarget::AllViaServer));
}

TEST_F(PlatRoomNatsLink, AVanishedProcessIsReplacedByItsUsersNextSessionAtOnceAndALiveOneIsNot) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Meet(a, b, "p1");
    ASSERT_TRUE(Note(b.S(), "kept", RoomRpcTarget::AllBufferedViaServer));
    Settle();

    // A second session of 102 while the first lives: refused.
    Peer& twin = Connect("102");
    ASSERT_TRUE(twin.S().JoinRoom("p1"));
    Settle();
    EXPECT_EQ(twin.P().Lines("join-failed"),
              std::vector<std::string>{"join-failed " + std::to_string(RoomErrorCode::UserAlreadyInRoom)});

    // Its process ends: the next session is let in without waiting and replaces it.
    Kill(b);
    Join(twin, "p1");
    EXPECT_EQ(twin.P().Notes(), std::vector<std::string>{"kept"});
    EXPECT_EQ(a.P().Lines("player"), (std::vector<std::string>{"player+ 2", "player- 2", "player+ 3"}));
    EXPECT_EQ(Actors(twin.S()), (std::vector<int>{1, 3}));
}

TEST_F(PlatRoomNatsLink, EveryMemberReadsOneRoomClockTakenFromTheServiceAndItWraps) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    const double unixSeconds =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const double expected = std::fmod(unixSeconds, 4294967.296);
    EXPECT_NEAR(a.S().ServerTime(), expected, 1.0) << "Unix time in 32-bit milliseconds";
    EXPECT_NEAR(a.S().ServerTime(), b.S().ServerTime(), 0.05);

    // Move both members' clocks past the wrap.
    const double before = a.S().ServerTime();
    m_World.Time().Jump(static_cast<std::int64_t>((4294967.296 - before + 2.0) * kTicksPerSecond));
    m_World.Advance(0.01);
    EXPECT_LT(a.S().ServerTime(), 10.0);
    EXPECT_GT(a.S().ServerTime(), 1.0);
    EXPECT_NEAR(a.S().ServerTime(), b.S().ServerTime(), 0.05);
}

TEST_F(PlatRoomNatsLink, ARoomWithoutTimeToLiveClosesWithItsLastMember) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    RoomOptions o = Seats(4);
    o.m_EmptyRoomTtlMs = 0;
    Host(a, "f7", o);
    ASSERT_TRUE(Note(a.S(), "gone", RoomRpcTarget::AllBufferedViaServer));
    ASSERT_TRUE(a.S().LeaveRoom(false));
    Settle();
    EXPECT_TRUE(Until([&] { return EntryOf("f7").empty(); }, 5)) << "its directory entry goes with its stream";
    ASSERT_TRUE(b.S().JoinRoom("f7"));
    Settle();
    EXPECT_EQ(b.P().Lines("join-failed"), std::vector<std::string>{"join-failed " + std::to_string(RoomErrorCode::RoomNotFound)});
    ASSERT_TRUE(b.S().CreateRoom("f7", o));
    Settle();
    EXPECT_EQ(b.S().LocalActorNumber(), 1);
    EXPECT_TRUE(b.P().Notes().empty());
}

TEST_F(PlatRoomNatsLink, TheSettingsChooseTheRoomServiceAndOfflinePlayNeedsNone) {
    QuietLog log;
    MemorySettings settings;
    std::unique_ptr<RoomClient> offline = MakeRoomService(settings);
    EXPECT_EQ(dynamic_cast<NatsRoomService*>(offline.get()), nullptr);
    offline->SetAuthUserId("101");
    EXPECT_FALSE(offline->Connect());
    ASSERT_TRUE(offline->SetOfflineMode(true));
    ASSERT_TRUE(offline->CreateRoom("offline", Seats(4)));
    offline->Pump();
    EXPECT_TRUE(offline->InRoom());

    // An unusable setting leaves offline play, and says why.
    for (const char* bad : {"http://127.0.0.1:4222", "nats://", "nats://a:1,,nats://b:2", "nats://a b:1"}) {
        settings.SetString(kRoomServiceUrlSetting, bad);
        log.Clear();
        EXPECT_EQ(dynamic_cast<NatsRoomService*>(MakeRoomService(settings).get()), nullptr) << bad;
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << bad;
    }
    std::string error;
    EXPECT_EQ(RoomServiceUrls(" nats://a:1 , tls://b:2", error), "nats://a:1,tls://b:2");
    EXPECT_FALSE(SetRoomServiceCredentials(*offline, m_World.Server().Credentials("101")));

    // Several addresses of which the first answers nobody: the client finds the one that does.
    settings.SetString(kRoomServiceUrlSetting, "nats://127.0.0.1:1, " + m_World.Server().Url());
    std::unique_ptr<RoomClient> online = MakeRoomService(settings);
    auto* nats = dynamic_cast<NatsRoomService*>(online.get());
    ASSERT_NE(nats, nullptr);
    online->SetAuthUserId("101");
    EXPECT_FALSE(online->Connect()) << "no credentials yet";
    EXPECT_TRUE(SetRoomServiceCredentials(*online, m_World.Server().Credentials("101")));
    ASSERT_TRUE(online->Connect());
    EXPECT_TRUE(Until([&] {
        online->Pump();
        return online->IsConnectedAndReady();
    }, 5));
}

}  // namespace
}  // namespace roomtest
