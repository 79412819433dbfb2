// Offline mode: the local room "offline", calls delivered at once without re-entering a handler,
// its local clock and wrap, and offline mode as a state of an online service.
#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/room/OfflineRoomService.h"
#include "platform/room/tests/HubWorld.h"
#include "platform/room/tests/RoomTestKit.h"

namespace roomtest {
namespace {

// Asks for an empty room to be kept for 60000 ms. The leaving test creates the room anew right
// after leaving it, so offline this time must not hold the name back.
RoomOptions OfflineOptions(int seats) {
    RoomOptions o = Seats(seats);
    o.m_EmptyRoomTtlMs = 60000;
    return o;
}

// Sends the start message from inside the object's creation, as the match object does.
class StartingProbe : public RoomProbe {
public:
    // Watches whether a call sent from a handler arrives inside that handler. The note handler
    // copies m_CreationDone, which becomes true only at the end of OnRoomObjectCreated; if the
    // note were delivered from within the send, it would copy false.
    explicit StartingProbe(RoomService& s) : RoomProbe(s) {
        m_OnNote = [this](const RoomRpcCall&) { m_NoteAfterCreation = m_CreationDone; };
    }
    // The flag has to be set last, after the send. It is never reset, so only the first object a
    // probe sees gives a meaningful answer.
    void OnRoomObjectCreated(const RoomObject& o) override {
        RoomProbe::OnRoomObjectCreated(o);
        Note(Service(), "start", RoomRpcTarget::AllBufferedViaServer, o.m_ViewId);
        m_CreationDone = true;
    }
    bool m_CreationDone = false;
    bool m_NoteAfterCreation = false;
};

struct PlatRoomOffline : testing::Test {
    PlatRoomOffline() {
        m_Service.SetAuthUserId("101");
        m_Service.SetNickName("Rook#3#120#40");
    }
    // Created and joined are delivered by Pump, so InRoom can only be checked after it. A failing
    // ASSERT_TRUE returns from the function it stands in, which is why this helper must return
    // void.
    void EnterOfflineRoom(int seats = 4) {
        ASSERT_TRUE(m_Service.SetOfflineMode(true));
        ASSERT_TRUE(m_Service.CreateRoom("offline", OfflineOptions(seats)));
        m_Service.Pump();
        ASSERT_TRUE(m_Service.InRoom());
    }
    // The service is given a pointer to the clock and the probe a reference to the service, so the
    // three must stay declared in this order.
    ManualClock m_Clock;
    OfflineRoomService m_Service{RoomClientSettings{&m_Clock, 0}};
    StartingProbe m_Probe{m_Service};
};

TEST_F(PlatRoomOffline, TheOfflineRoomHoldsTheLocalPlayerAsMasterAndIsNotConnected) {
    ASSERT_TRUE(m_Service.SetOfflineMode(true));
    EXPECT_TRUE(m_Service.OfflineMode());
    EXPECT_FALSE(m_Service.IsConnected());
    EXPECT_FALSE(m_Service.IsConnectedAndReady());
    EXPECT_FALSE(m_Service.Connect());
    ASSERT_TRUE(m_Service.CreateRoom("offline", OfflineOptions(4)));
    EXPECT_FALSE(m_Service.InRoom()) << "created and joined arrive with the next pump";
    EXPECT_TRUE(m_Probe.Lines().empty());
    m_Service.Pump();
    EXPECT_EQ(m_Probe.Lines(), (std::vector<std::string>{"created", "joined offline"}));
    EXPECT_EQ(m_Service.CurrentRoomName(), "offline");
    EXPECT_EQ(m_Service.CurrentRoomMaxPlayers(), 4);
    EXPECT_TRUE(m_Service.IsMasterClient());
    EXPECT_TRUE(m_Service.CurrentRoomIsVisible());
    EXPECT_TRUE(m_Service.CurrentRoomIsOpen());
    const std::vector<RoomPlayer> players = m_Service.CurrentRoomPlayers();
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].m_UserId, "101");
    EXPECT_EQ(players[0].m_NickName, "Rook#3#120#40");
    EXPECT_TRUE(players[0].m_IsMaster && players[0].m_IsLocal);
    EXPECT_EQ(m_Service.LocalUserId(), "101");

    // Takes effect without a Pump: the value is read back on the next line. Creating the room, by
    // contrast, needed one.
    ASSERT_TRUE(m_Service.SetCurrentRoomProperty("b0", "-5$Bot#1#1#0"));
    EXPECT_EQ(m_Service.CurrentRoomProperty("b0"), "-5$Bot#1#1#0");
    EXPECT_EQ(m_Service.CurrentRoomProperties().size(), 1u);
}

TEST_F(PlatRoomOffline, CallsAreDeliveredAtOnceButNeverInsideTheHandlerThatSentThem) {
    EnterOfflineRoom();
    // No Pump follows. The object is delivered during this call, the note its handler sends is
    // held until that handler has returned, and both have arrived by the time the call returns.
    ASSERT_TRUE(m_Service.InstantiateRoomObject("Network/NetworkView"));
    // Both the object and the start message it sent have arrived before the call returned,
    // the start message after the creation handler had finished.
    EXPECT_TRUE(m_Probe.m_CreationDone);
    EXPECT_TRUE(m_Probe.m_NoteAfterCreation);
    const std::vector<std::string> tail(m_Probe.Lines().end() - 2, m_Probe.Lines().end());
    EXPECT_EQ(tail, (std::vector<std::string>{"object 1 Network/NetworkView by 1", "note start from 1 101 master"}));
    EXPECT_EQ(m_Probe.Depth(), 1);

    struct Case {
        RoomRpcTarget m_Target;
        bool m_Delivered;
    };
    // The local player is alone in the room, so Others reaches nobody; the send still returns
    // true. The Pump after each send would bring a second copy if a call were both delivered at
    // once and queued.
    for (const Case c : {Case{RoomRpcTarget::AllBufferedViaServer, true}, Case{RoomRpcTarget::AllViaServer, true},
                         Case{RoomRpcTarget::AllDirect, true}, Case{RoomRpcTarget::Others, false}}) {
        SCOPED_TRACE(RoomRpcTargetName(c.m_Target));
        m_Probe.Clear();
        ASSERT_TRUE(Note(m_Service, "x", c.m_Target));
        EXPECT_EQ(m_Probe.Notes().size(), c.m_Delivered ? 1u : 0u);
        m_Service.Pump();
        EXPECT_EQ(m_Probe.Notes().size(), c.m_Delivered ? 1u : 0u) << "and only once";
    }
}

TEST_F(PlatRoomOffline, LeavingEndsTheRoomSoItCanBeCreatedAgainAtOnce) {
    EnterOfflineRoom();
    m_Service.InstantiateRoomObject("Network/NetworkView");
    ASSERT_TRUE(m_Service.LeaveRoom(false));
    m_Service.Pump();
    EXPECT_FALSE(m_Service.InRoom());
    EXPECT_TRUE(m_Probe.Has("object- 1"));
    EXPECT_TRUE(m_Probe.Has("left"));
    m_Probe.Clear();
    // Eight seats instead of four make it visible that this is a new room and not the old one
    // entered again.
    ASSERT_TRUE(m_Service.CreateRoom("offline", OfflineOptions(8)));
    m_Service.Pump();
    EXPECT_EQ(m_Probe.Lines(), (std::vector<std::string>{"created", "joined offline"}));
    EXPECT_EQ(m_Service.CurrentRoomMaxPlayers(), 8);
}

TEST_F(PlatRoomOffline, SwitchingOfflineModeOffLeavesTheOfflineRoom) {
    EnterOfflineRoom();
    m_Service.InstantiateRoomObject("Network/NetworkView");
    m_Probe.Clear();
    // The state changes at once, so InRoom is false before any Pump, but the callbacks for the
    // object and the room still wait for the next one.
    ASSERT_TRUE(m_Service.SetOfflineMode(false));
    EXPECT_FALSE(m_Service.OfflineMode());
    EXPECT_FALSE(m_Service.InRoom());
    m_Service.Pump();
    EXPECT_EQ(m_Probe.Lines(), (std::vector<std::string>{"object- 1", "left"}));
    EXPECT_FALSE(m_Service.Connect()) << "this service has no online side";
    EXPECT_EQ(m_Service.ServerTime(), 0.0);
}

TEST(PlatRoomOfflineClock, TheLocalClockIsMonotonicAndWrapsAt2To32Milliseconds) {
    ManualClock clock;
    // Starts at 4294967295 - 500 = 4294966795 ms. After 400 ms the clock reads 4294967.195 s; 200
    // ms later 600 ms have passed, 501 of which bring the counter round to 0, so 99 ms remain and
    // it reads 0.099 s.
    OfflineRoomService service(RoomClientSettings{&clock, 4294967295u - 500u});
    EXPECT_EQ(service.ServerTime(), 0.0) << "no clock outside offline mode";
    service.SetOfflineMode(true);
    EXPECT_DOUBLE_EQ(service.ServerTime(), 4294966.795);
    clock.AdvanceSeconds(0.4);
    EXPECT_DOUBLE_EQ(service.ServerTime(), 4294967.195);
    clock.AdvanceSeconds(0.2);
    EXPECT_NEAR(service.ServerTime(), 0.099, 1e-9);
}

TEST(PlatRoomOfflineMode, AnOnlineServiceEntersOfflineModeOnlyWhenDisconnected) {
    LogCapture log;
    Log::SetEchoToStderr(false);
    HubWorld world;
    RoomService& other = world.NewClient("102");
    RoomService& s = world.NewClient("101");
    RoomProbe probe(s);
    other.Connect();
    s.Connect();
    world.Advance(0.1);
    ASSERT_TRUE(s.IsConnectedAndReady());
    // Refused with a log line and without dropping the connection; the caller has to disconnect
    // and wait for the answer first, as the next lines do.
    EXPECT_FALSE(s.SetOfflineMode(true));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "room service: offline mode cannot start while connected"));
    s.Disconnect();
    world.Advance(0.1);
    ASSERT_TRUE(s.SetOfflineMode(true));
    ASSERT_TRUE(s.CreateRoom("offline", OfflineOptions(4)));
    // Advancing the world also serves a client in offline mode: its created and joined callbacks
    // arrive here although the hub takes no part.
    world.Advance(0.1);
    EXPECT_TRUE(s.InRoom());
    EXPECT_EQ(world.Network().Hub().RoomCount(), 0u) << "the offline room is not on the hub";
    ASSERT_TRUE(other.CreateRoom("offline", OfflineOptions(4))) << "nor is its name";
    world.Advance(0.1);
    EXPECT_TRUE(other.InRoom());

    // Back online: the offline room goes, and the same service joins the hub's room of that name.
    ASSERT_TRUE(s.SetOfflineMode(false));
    world.Advance(0.1);
    ASSERT_TRUE(s.Connect());
    world.Advance(0.1);
    ASSERT_TRUE(s.JoinRoom("offline"));
    world.Advance(0.1);
    // Two players prove that this is the hub's room, since the offline one held only the local
    // player. The other client made it and so remains its master.
    EXPECT_EQ(s.CurrentRoomPlayerCount(), 2);
    EXPECT_FALSE(s.IsMasterClient());
    Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace roomtest
