// The NATS room service beyond the shared scenarios: a lost connection and a rejoin by name that
// replays the log, a vanished process replaced by its user's next session at once, the master
// lease changing hands, one room clock from the server that wraps, and a room without time to live.
#include <cmath>

#include "platform/core/Log.h"
#include "platform/room/nats/RoomServiceChoice.h"
#include "platform/storage/Settings.h"
#include "platform/room/nats/tests/NatsTestPeers.h"

namespace roomtest {
namespace {

class PlatRoomNatsLink : public NatsPeers {
protected:
    std::string Lease(const std::string& room) {
        auto raw = Raw("900");
        std::string error;
        auto lease = raw->OpenBucket(roomnats::kLeaseBucket, 0, error);
        natsio::Bucket::Entry e;
        if (!lease || lease->Get(Incarnation(*raw, room), e) != natsio::Bucket::Status::Ok) return "none";
        return e.m_Value;
    }
    static std::vector<int> Actors(RoomService& s) {
        std::vector<int> out;
        for (const RoomPlayer& p : s.CurrentRoomPlayers()) out.push_back(p.m_ActorNumber);
        return out;
    }
};

TEST_F(PlatRoomNatsLink, ALostConnectionIsReportedAndARejoinByNameReplaysTheBufferedLog) {
    QuietLog log;
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Meet(a, b, "p1");
    ASSERT_TRUE(Note(a.S(), "1", RoomRpcTarget::AllBufferedViaServer));
    Settle();
    ASSERT_TRUE(Note(b.S(), "2", RoomRpcTarget::AllBufferedViaServer));
    ASSERT_TRUE(Note(b.S(), "unbuffered", RoomRpcTarget::AllViaServer));
    Settle();

    m_World.Server().Stop();
    ASSERT_TRUE(Until([&] { return !a.S().IsConnected() && !b.S().IsConnected(); }));
    for (Peer* p : {&a, &b}) {
        const std::vector<std::string> lines = p->P().Lines();
        EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
                  (std::vector<std::string>{"object- 1", "left", "disconnected ConnectionLost"}));
        EXPECT_FALSE(p->S().InRoom());
        p->P().Clear();
    }

    m_World.Server().Start();
    for (Peer* p : {&a, &b}) {
        ASSERT_TRUE(p->S().Connect());
        Settle();
        ASSERT_TRUE(p->S().IsConnectedAndReady());
    }
    Join(a, "p1");
    EXPECT_EQ(a.P().Lines("note"), (std::vector<std::string>{"note 1 from 1 101 master", "note 2 from 2 102"}));
    EXPECT_TRUE(a.P().Has("object 1 Network/NetworkView by 1"));
    // The dead sessions go: 101's at once (its new one replaced it), 102's when the lease holder
    // finds it gone; then 101 is the master and 102 can come back.
    EXPECT_TRUE(Until([&] { return a.S().IsMasterClient(); }));
    Join(b, "p1");
    EXPECT_EQ(b.P().Notes(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Actors(a.S()), (std::vector<int>{3, 4}));
    EXPECT_EQ(Actors(b.S()), (std::vector<int>{3, 4}));
    ASSERT_TRUE(Note(b.S(), "after", RoomRpcTarget::AllViaServer));
    Settle();
    EXPECT_EQ(a.P().Notes(), (std::vector<std::string>{"1", "2", "after"}));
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

TEST_F(PlatRoomNatsLink, TheMasterLeaseFollowsTheLowestActorPresent) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Peer& c = Connect("103");
    Meet(a, b, "p1");
    Join(c, "p1");
    EXPECT_TRUE(Until([&] { return Lease("p1") == "1 101"; }, 5));
    ASSERT_TRUE(a.S().LeaveRoom(false));
    EXPECT_TRUE(Until([&] { return Lease("p1") == "2 102"; }, 5)) << "handed over on leaving";
    Kill(b);
    EXPECT_TRUE(Until([&] { return Lease("p1") == "3 103" && c.S().IsMasterClient(); })) << "taken over when it vanished";
    EXPECT_EQ(c.S().CurrentRoomPlayerCount(), 1);
}

TEST_F(PlatRoomNatsLink, EveryMemberReadsOneRoomClockTakenFromTheServerAndItWraps) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    const double unixSeconds =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const double expected = std::fmod(unixSeconds, 4294967.296);
    EXPECT_NEAR(a.S().ServerTime(), expected, 1.0) << "the server's Unix time in 32-bit milliseconds";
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
