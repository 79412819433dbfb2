// The in-process hub beyond the shared scenarios: determinism under faults, the shared clock and
// its wrap, identity stamped by the hub, malformed and refused operations, lost connections.
#include <gtest/gtest.h>

#include <deque>

#include "platform/core/Log.h"
#include "platform/room/tests/HubWorld.h"

namespace roomtest {
namespace {

// Runs two separate worlds from seed 5 and compares all their results, so any randomness or
// ordering that doesn't come from the seed shows up as a difference. The check that something was
// dropped keeps the loss counts below from holding trivially.
TEST(PlatRoomHubFaults, TheSameSeedGivesTheSameRunAndTheLossyClientLosesSomeCalls) {
    HubWorld first(5), second(5);
    const auto a = RunFourClientsUnderFaults(first, 400);
    const auto b = RunFourClientsUnderFaults(second, 400);
    EXPECT_EQ(a, b);
    EXPECT_GT(first.Network().Dropped(), 0u);
    // Only unbuffered calls of client 204 were lost, and none of anyone else's.
    std::size_t from204 = 0, fromOthers = 0;
    // rfind with position 0 matches only at the start of the string, so this sorts the notes seen
    // by the first client by whether they begin with "204:". The conditional yields the counter
    // itself, which is then incremented.
    for (const std::string& n : a[0]) (n.rfind("204:", 0) == 0 ? from204 : fromOthers)++;
    EXPECT_EQ(fromOthers, 3u * 400u);
    // Each dropped message must account for exactly one missing note of client 204. With 37 drops,
    // say, 363 of its 400 notes arrive, while the other three clients still have 3 * 400 = 1200.
    EXPECT_EQ(from204, 400u - first.Network().Dropped());
}

// A raw client of the scheduler: sends hand-made bytes, keeps what comes back decoded.
class RawEndpoint final : public RoomHubEndpoint {
public:
    // Attach gets this object before m_Events has been constructed, so it may only register the
    // endpoint; an event delivered from inside Attach would touch a vector that doesn't exist yet.
    explicit RawEndpoint(RoomHubScheduler& net) : m_Net(net), m_Id(net.Attach(*this)) {}
    // No RoomClient stands in between, so its checks on signatures and master rights don't apply.
    // That lets a test see what the hub itself refuses.
    void Send(const RoomOp& op) { m_Net.SendToHub(m_Id, EncodeRoomOp(op)); }
    void SendBytes(std::vector<std::uint8_t> bytes) { m_Net.SendToHub(m_Id, std::move(bytes)); }
    void ReceiveFromHub(std::vector<std::uint8_t> bytes) override { m_Events.push_back(DecodeRoomEvent(bytes)); }
    void LinkLost() override { m_Lost = true; }
    // Counts by variant alternative, whatever the fields hold. A test that cares about the
    // contents reads m_Events directly.
    template <typename T>
    int Count() const {
        return static_cast<int>(std::count_if(m_Events.begin(), m_Events.end(),
                                              [](const RoomEvent& e) { return std::holds_alternative<T>(e); }));
    }
    RoomHubScheduler& m_Net;
    RoomConnectionId m_Id;
    std::vector<RoomEvent> m_Events;
    bool m_Lost = false;
};

// Member order and container both matter. The peers' probes refer to clients owned by m_World, so
// the world is declared first and destroyed last. A deque keeps references to its elements valid
// when more are added at the end, so a Peer& from an earlier Connect survives later ones; a vector
// could move the peers.
struct PlatRoomHub : testing::Test {
    HubWorld m_World;
    std::deque<Peer> m_Peers;
    Peer& Connect(const std::string& userId) {
        Peer& p = m_Peers.emplace_back();
        p.m_Service = &m_World.NewClient(userId);
        // The probe is attached before Connect, so it records the connection callbacks as well.
        // Tests that compare a whole list of lines clear the probe first.
        p.m_Probe = std::make_unique<RoomProbe>(*p.m_Service);
        p.S().Connect();
        m_World.Advance(0.1);
        return p;
    }
    void Run() { m_World.Advance(0.1); }
    // `host` makes room "p1" (and its network object), then `guest` joins it.
    void Gather(Peer& host, Peer& guest, const RoomOptions& options, bool object) {
        // The hub must have handled the creation before the guest asks for the room by name, hence
        // the Run in between. The host becomes player 1 and master, the guest player 2, and the
        // tests rely on those numbers.
        host.S().CreateRoom("p1", options);
        Run();
        if (object) host.S().InstantiateRoomObject("Network/NetworkView");
        guest.S().JoinRoom("p1");
        Run();
    }
};

TEST_F(PlatRoomHub, MalformedOrUnconnectedOperationsAreDroppedAndTheConnectionGoesOn) {
    LogCapture log;
    Log::SetEchoToStderr(false);
    RawEndpoint raw(m_World.Network());
    raw.Send(RoomOpCreateRoom{"p1", Seats(4)});  // before connecting: ignored
    raw.SendBytes({});
    raw.SendBytes({0xFF, 1, 2});
    const std::vector<std::uint8_t> valid = EncodeRoomOp(RoomOpConnect{"55", "n", "0.0.17"});
    // Starts at 1 because the empty message was already sent above. None of these prefixes may
    // connect the endpoint, or the event list would not stay empty.
    for (std::size_t n = 1; n < valid.size(); ++n)
        raw.SendBytes(std::vector<std::uint8_t>(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n)));
    std::vector<std::uint8_t> trailing = valid;
    trailing.push_back(0);
    raw.SendBytes(trailing);
    Run();
    EXPECT_TRUE(raw.m_Events.empty());
    EXPECT_EQ(m_World.Network().Hub().RoomCount(), 0u);
    // The sum is 1 for the empty message, 1 for the unknown one, size - 1 for the prefixes and 1
    // for the trailing byte, which makes size + 2. It is a lower bound, so the room creation sent
    // before connecting may log a warning or not.
    EXPECT_GE(log.Count(LogLevel::Warning), static_cast<int>(valid.size()) + 2);

    // The same connection now sends the intact bytes and is accepted, so the earlier rejects left
    // nothing behind. The room creation follows without waiting, which works only if the hub
    // handles one connection's operations in order.
    raw.SendBytes(valid);
    raw.Send(RoomOpCreateRoom{"p1", Seats(4)});
    Run();
    EXPECT_EQ(raw.Count<RoomEvConnectedToMaster>(), 1);
    EXPECT_EQ(raw.Count<RoomEvJoinedRoom>(), 1);
    Log::SetEchoToStderr(true);
}

TEST_F(PlatRoomHub, TheHubStampsTheSenderAndRefusesRoomWritesOfNonMasters) {
    LogCapture log;
    Log::SetEchoToStderr(false);
    Peer& a = Connect("101");
    a.S().CreateRoom("p1", Seats(4));
    Run();
    a.S().InstantiateRoomObject("Network/NetworkView");
    Run();
    RawEndpoint raw(m_World.Network());
    raw.Send(RoomOpConnect{"102", "n", "0.0.17"});
    raw.Send(RoomOpJoinRoom{"p1"});
    // A non-master's writes: refused by the hub whatever the client side does.
    raw.Send(RoomOpSetProperty{"b0", "1$forged#1#1#0"});
    raw.Send(RoomOpSetVisible{false});
    raw.Send(RoomOpInstantiate{"Network/NetworkView"});
    raw.Send(RoomOpRpc{1, RoomRpcTarget::AllViaServer, "Note", EncodeRoomArgs({RoomArg{std::string("hi")}})});
    // Object 9 doesn't exist, so the hub drops this call. It is the fourth warning counted below,
    // after the property, the visibility and the object creation of a player who isn't the master.
    raw.Send(RoomOpRpc{9, RoomRpcTarget::AllViaServer, "Note", EncodeRoomArgs({RoomArg{std::string("lost")}})});
    Run();
    EXPECT_EQ(a.S().CurrentRoomProperty("b0"), std::nullopt);
    EXPECT_TRUE(a.S().CurrentRoomIsVisible());
    EXPECT_TRUE(a.P().Lines("object").size() == 1u);
    // RoomOpRpc has no sender field. Player number 2 and user id 102 come from what the hub knows
    // about the connection, so a client can't call under another name.
    EXPECT_EQ(a.P().Lines("note"), std::vector<std::string>{"note hi from 2 102"});
    // This one object is the master's, sent to the endpoint when it joined; its own request
    // created none. The single call below is its "hi" coming back, as AllViaServer includes the
    // sender.
    EXPECT_EQ(raw.Count<RoomEvObjectCreated>(), 1);
    EXPECT_EQ(raw.Count<RoomEvCall>(), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 4);

    // One connection per user id in a room.
    RawEndpoint twin(m_World.Network());
    // Connecting a second time as user 102 is allowed; the refusal comes only when joining the
    // room that already holds that id.
    twin.Send(RoomOpConnect{"102", "n", "0.0.17"});
    twin.Send(RoomOpJoinRoom{"p1"});
    Run();
    ASSERT_EQ(twin.Count<RoomEvOpFailed>(), 1);
    EXPECT_EQ(std::get<RoomEvOpFailed>(twin.m_Events.back()).m_Code, RoomErrorCode::UserAlreadyInRoom);
    Log::SetEchoToStderr(true);
}

TEST_F(PlatRoomHub, AStartedRoomAdmitsOnlyItsSeatsAndTheySeeTheBufferedLogAgain) {
    LogCapture log;
    Log::SetEchoToStderr(false);
    Peer& a = Connect("301");
    Peer& b = Connect("302");
    Gather(a, b, Seats(4), true);
    Note(a.S(), "start", RoomRpcTarget::AllBufferedViaServer);
    // Only the master limits the room; a guest's try changes nothing.
    EXPECT_FALSE(b.S().SetCurrentRoomSeats({"302"}));
    RawEndpoint raw(m_World.Network());
    raw.Send(RoomOpConnect{"302", "n", "0.0.17"});
    raw.Send(RoomOpSetSeats{{"302"}});  // not in the room
    ASSERT_TRUE(a.S().SetCurrentRoomSeats({"301", "302"}));
    Run();

    // An outsider is refused by name and never found by a random join; the room stays open.
    Peer& outsider = Connect("303");
    // Two of the four places are free, so the refusal comes from the seat list and not from a full
    // room. The code is RoomClosed although the room's open flag stays true, as checked below: the
    // list limits entry without changing the flag.
    outsider.S().JoinRoom("p1");
    Run();
    EXPECT_TRUE(outsider.P().Has("join-failed " + std::to_string(RoomErrorCode::RoomClosed)));
    outsider.S().JoinRandomRoom();
    Run();
    EXPECT_TRUE(outsider.P().Has("random-failed " + std::to_string(RoomErrorCode::NoRandomMatchFound)));
    EXPECT_TRUE(a.S().CurrentRoomIsOpen());

    // A seat that left comes back and gets the object and the buffered call again.
    b.S().LeaveRoom(false);
    Run();
    // Cleared so that the object and the note counted below can only come from the replay on
    // rejoining.
    b.P().Clear();
    b.S().JoinRoom("p1");
    Run();
    EXPECT_TRUE(b.P().Has("joined p1"));
    EXPECT_EQ(b.P().Lines("object").size(), 1u);
    EXPECT_EQ(b.P().Notes(), std::vector<std::string>{"start"});
    EXPECT_EQ(a.S().CurrentRoomPlayerCount(), 2);
    Log::SetEchoToStderr(true);
}

TEST_F(PlatRoomHub, AnEmptyUserIdIsRefusedAtConnect) {
    RawEndpoint raw(m_World.Network());
    raw.Send(RoomOpConnect{"", "n", "0.0.17"});
    // Sent right behind the refused connect to show that nothing after it is answered: the
    // disconnect is the only event that comes back.
    raw.Send(RoomOpJoinLobby{});
    Run();
    ASSERT_EQ(raw.m_Events.size(), 1u);
    EXPECT_EQ(std::get<RoomEvDisconnected>(raw.m_Events[0]).m_Cause, RoomDisconnectCause::InvalidAuthentication);
}

TEST_F(PlatRoomHub, GameVersionsDoNotMeet) {
    Peer& a = Connect("101");
    a.S().CreateRoom("p1", Seats(4));
    Run();
    Peer& b = m_Peers.emplace_back();
    b.m_Service = &m_World.NewClient("102");
    b.m_Probe = std::make_unique<RoomProbe>(*b.m_Service);
    // The peer is built by hand and not with Connect(), because the version travels in the connect
    // operation and has to be set before it. To a client of another version the room looks as if
    // it didn't exist, both by name and in a random search.
    b.S().SetGameVersion("0.0.18");
    b.S().Connect();
    Run();
    b.S().JoinRoom("p1");
    Run();
    EXPECT_TRUE(b.P().Has("join-failed " + std::to_string(RoomErrorCode::RoomNotFound)));
    b.S().JoinRandomRoom();
    Run();
    EXPECT_TRUE(b.P().Has("random-failed 32760"));
}

TEST_F(PlatRoomHub, ALostConnectionLeavesTheRoomAndReportsItThenAReconnectWorks) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Gather(a, b, Seats(4), true);
    // Client(0) is the first client made, which is a. The cut happens on the network, so a still
    // believes it is in the room until its next pump.
    m_World.Network().Cut(*m_World.Client(0).Connection());
    EXPECT_TRUE(a.S().InRoom()) << "the news arrives with the next pump";
    Run();
    EXPECT_FALSE(a.S().InRoom());
    EXPECT_FALSE(a.S().IsConnected());
    // The order is part of the contract: the room's objects go first, then the room, then the
    // connection. A handler for "left" can therefore count on the objects being gone already.
    const auto tail = std::vector<std::string>(a.P().Lines().end() - 3, a.P().Lines().end());
    EXPECT_EQ(tail, (std::vector<std::string>{"object- 1", "left", "disconnected ConnectionLost"}));
    EXPECT_TRUE(b.S().IsMasterClient());
    EXPECT_TRUE(b.P().Has("player- 1"));

    ASSERT_TRUE(a.S().Connect());
    Run();
    ASSERT_TRUE(a.S().JoinRoom("p1"));
    Run();
    EXPECT_TRUE(a.S().InRoom());
    // One line from the first creation and one from the replay. The removal was logged as "object-
    // 1", which doesn't match "object 1".
    EXPECT_EQ(a.P().Lines("object 1").size(), 2u) << "the rejoin replays the object";
}

TEST_F(PlatRoomHub, ADisconnectInARoomReportsLeftThenDisconnected) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Gather(a, b, Seats(4), false);
    a.P().Clear();
    // Disconnect only sends the request. Readiness ends at once, so no new operation should be
    // started, but IsConnected stays true until the answer is handled. No "object- 1" line is
    // expected below because this room was gathered without an object.
    a.S().Disconnect();
    EXPECT_TRUE(a.S().IsConnected()) << "until the service confirms";
    EXPECT_FALSE(a.S().IsConnectedAndReady());
    Run();
    EXPECT_EQ(a.P().Lines(), (std::vector<std::string>{"left", "disconnected ClientLogic"}));
    EXPECT_FALSE(a.S().IsConnected());
    EXPECT_EQ(a.S().ServerTime(), 0.0);
    EXPECT_TRUE(b.S().IsMasterClient());
}

TEST_F(PlatRoomHub, RoomsThatHideUserIdsOrDropALeaversCallsDoSo) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    RoomOptions o = Seats(4);
    o.m_PublishUserId = false;
    o.m_RemoveBufferedCallsOnLeave = true;
    Gather(a, b, o, true);
    Note(a.S(), "from-a", RoomRpcTarget::AllBufferedViaServer);
    Run();
    Note(b.S(), "from-b", RoomRpcTarget::AllBufferedViaServer);
    Run();
    EXPECT_EQ(b.S().CurrentRoomPlayers()[0].m_UserId, "");
    EXPECT_EQ(b.S().CurrentRoomPlayers()[1].m_UserId, "102") << "a player sees its own id";
    // The blank after the 2 is where the user id would stand, so a gets the call with an empty id.
    // The hub hides ids in call senders as well as in the player list, except from the player they
    // belong to.
    EXPECT_TRUE(a.P().Has("note from-b from 2 ")) << a.P().Lines().back();
    EXPECT_TRUE(b.P().Has("note from-b from 2 102"));

    a.S().LeaveRoom(false);
    Run();
    Peer& c = Connect("103");
    c.S().JoinRoom("p1");
    Run();
    EXPECT_EQ(c.P().Notes(), std::vector<std::string>{"from-b"}) << "the leaver's calls went, its object stayed";
    EXPECT_EQ(c.P().Lines("object").size(), 1u);
}

TEST(PlatRoomHubClock, OneClockForEveryMemberThatWrapsAfter4294967295Seconds) {
    // The clock starts at 4294967295 - 1000 = 4294966295 ms, which is 4294966.295 s. After 0.5 s
    // and 0.7 s more it has run 1200 ms; 1001 ms of them bring the 32-bit counter round to 0,
    // which leaves 199 ms, or 0.199 s.
    HubWorld world(1, {}, 4294967295u - 1000u);
    RoomService& a = world.NewClient("101");
    RoomService& b = world.NewClient("102");
    EXPECT_EQ(a.ServerTime(), 0.0) << "no clock before connecting";
    a.Connect();
    b.Connect();
    world.Advance(0.5);
    EXPECT_DOUBLE_EQ(a.ServerTime(), 4294966.295 + 0.5);
    EXPECT_DOUBLE_EQ(a.ServerTime(), b.ServerTime());
    world.Advance(0.7);
    EXPECT_NEAR(a.ServerTime(), 0.199, 1e-9) << "wrapped after 4294967.295 s";
    EXPECT_DOUBLE_EQ(a.ServerTime(), b.ServerTime());
}

}  // namespace
}  // namespace roomtest
