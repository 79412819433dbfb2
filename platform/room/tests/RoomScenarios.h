// Room scenarios that every RoomService implementation must pass. A test file includes this once
// and instantiates the suite with a factory of its world:
//   INSTANTIATE_TEST_SUITE_P(PlatRoomHub, RoomScenario, testing::Values(roomtest::RoomWorldFactory{"Name", make}),
//                            roomtest::WorldName);
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/room/tests/RoomTestKit.h"

namespace roomtest {

inline std::string WorldName(const testing::TestParamInfo<RoomWorldFactory>& info) { return info.param.m_Name; }

class RoomScenario : public testing::TestWithParam<RoomWorldFactory> {
protected:
    void SetUp() override { m_World = GetParam().m_Make(); }
    void TearDown() override {
        m_Peers.clear();
        m_World.reset();
    }

    // Long enough for any message of the worlds' links to arrive.
    void Settle() { m_World->Advance(0.5); }
    // Moves time on in small steps until `done` (a service may need a while to notice that a
    // connection vanished); false when it never happens within `maxSeconds`.
    bool SettleUntil(const std::function<bool()>& done, double maxSeconds = 15) {
        for (double t = 0; t < maxSeconds; t += 0.1) {
            if (done()) return true;
            m_World->Wait(0.1);
        }
        return done();
    }

    Peer& Connect(const std::string& userId, const RoomLinkFaults& faults = {}) {
        Peer& p = m_Peers.emplace_back();
        p.m_Service = &m_World->NewClient(userId, faults);
        p.m_Probe = std::make_unique<RoomProbe>(*p.m_Service);
        EXPECT_TRUE(p.S().Connect());
        Settle();
        EXPECT_TRUE(p.S().IsConnectedAndReady()) << userId;
        return p;
    }

    static RoomOptions Options(int maxPlayers, bool open = true, bool visible = true) {
        RoomOptions o;
        o.m_MaxPlayers = maxPlayers;
        o.m_IsOpen = open;
        o.m_IsVisible = visible;
        o.m_EmptyRoomTtlMs = 60000;
        return o;
    }

    // A room created by `host`, holding the network object.
    void Host(Peer& host, const std::string& name, const RoomOptions& options) {
        ASSERT_TRUE(host.S().CreateRoom(name, options));
        Settle();
        ASSERT_TRUE(host.S().InRoom());
        ASSERT_TRUE(host.S().InstantiateRoomObject("Network/NetworkView"));
        Settle();
        ASSERT_TRUE(host.P().Has("object 1 Network/NetworkView by 1"));
    }

    void Join(Peer& p, const std::string& name) {
        ASSERT_TRUE(p.S().JoinRoom(name));
        Settle();
        ASSERT_TRUE(p.S().InRoom()) << p.S().LocalUserId();
    }

    // Three clients in one room, the first its master, the network object made.
    void Gather(Peer& host, Peer& second, Peer& third, const std::string& name, const RoomOptions& options) {
        Host(host, name, options);
        Join(second, name);
        Join(third, name);
    }

    void Kill(Peer& p) {
        p.m_Probe.reset();
        m_World->Kill(*p.m_Service);
        p.m_Service = nullptr;
    }

    std::unique_ptr<RoomTestWorld> m_World;
    std::deque<Peer> m_Peers;
};

TEST_P(RoomScenario, RandomJoinTakesOnlyAnOpenVisibleRoomWithSpaceElseFails32760) {
    struct Case {
        const char* m_Name;
        bool m_Room, m_Open, m_Visible;
        int m_Max;
        bool m_Joins;
    };
    const Case cases[] = {
        {"no room", false, true, true, 4, false},   {"closed room", true, false, true, 4, false},
        {"invisible room", true, true, false, 4, false}, {"full room", true, true, true, 1, false},
        {"open visible room", true, true, true, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        TearDown();
        SetUp();
        Peer& host = Connect("101");
        if (c.m_Room) {
            ASSERT_TRUE(host.S().CreateRoom("p7", Options(c.m_Max, c.m_Open, c.m_Visible)));
            Settle();
        }
        Peer& seeker = Connect("102");
        ASSERT_TRUE(seeker.S().JoinLobby());
        Settle();
        ASSERT_TRUE(seeker.S().InLobby());
        ASSERT_TRUE(seeker.S().JoinRandomRoom());
        EXPECT_FALSE(seeker.S().IsConnectedAndReady()) << "busy while the join is under way";
        Settle();
        if (c.m_Joins) {
            EXPECT_EQ(seeker.P().Lines(), (std::vector<std::string>{"connected", "master-server", "lobby+", "lobby-",
                                                                     "joined p7"}));
            EXPECT_EQ(seeker.S().CurrentRoomPlayerCount(), 2);
        } else {
            EXPECT_EQ(seeker.P().Lines("random-failed"), std::vector<std::string>{"random-failed 32760"});
            EXPECT_FALSE(seeker.S().InRoom());
            EXPECT_TRUE(seeker.S().InLobby()) << "a failed random join stays in the lobby";
            EXPECT_TRUE(seeker.S().IsConnectedAndReady());
        }
    }
}

TEST_P(RoomScenario, MaxPlayersIsEnforcedOnEveryWayIn) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Peer& c = Connect("103");
    Host(a, "f5", Options(2));
    Join(b, "f5");
    ASSERT_TRUE(c.S().JoinRoom("f5"));
    Settle();
    EXPECT_EQ(c.P().Lines("join-failed"), std::vector<std::string>{"join-failed " + std::to_string(RoomErrorCode::RoomFull)});
    ASSERT_TRUE(c.S().JoinRandomRoom());
    Settle();
    EXPECT_EQ(c.P().Lines("random-failed"), std::vector<std::string>{"random-failed 32760"});
    EXPECT_EQ(a.S().CurrentRoomPlayerCount(), 2);
    EXPECT_EQ(a.S().CurrentRoomMaxPlayers(), 2);

    ASSERT_TRUE(b.S().LeaveRoom(false));
    Settle();
    Join(c, "f5");
    EXPECT_EQ(a.S().CurrentRoomPlayerCount(), 2);
}

TEST_P(RoomScenario, TheLowestActorPresentIsMasterAndIsReElectedWhenItLeaves) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Peer& c = Connect("103");
    Gather(a, b, c, "p1", Options(8));
    auto masters = [&](std::vector<Peer*> peers) {
        std::string s;
        for (Peer* p : peers) s += p->S().IsMasterClient() ? "M" : ".";
        return s;
    };
    EXPECT_EQ(masters({&a, &b, &c}), "M..");
    std::vector<int> actors;
    for (const RoomPlayer& p : c.S().CurrentRoomPlayers()) actors.push_back(p.m_ActorNumber);
    EXPECT_EQ(actors, (std::vector<int>{1, 2, 3})) << "the service's order is the join order";
    EXPECT_TRUE(c.S().CurrentRoomPlayers()[0].m_IsMaster);

    // The master leaves: the next lowest actor takes over, on every member.
    ASSERT_TRUE(a.S().LeaveRoom(false));
    Settle();
    EXPECT_EQ(masters({&b, &c}), "M.");
    EXPECT_TRUE(b.P().Has("master 2"));
    EXPECT_TRUE(c.P().Has("master 2"));
    EXPECT_TRUE(a.P().Has("object- 1")) << "the leaver's copy of the room object goes";

    // A rejoiner gets a new, higher actor number and does not take the master back.
    Join(a, "p1");
    EXPECT_EQ(a.S().LocalActorNumber(), 4);
    EXPECT_EQ(masters({&a, &b, &c}), ".M.");

    // The master's process ends without a word: actor 3 is now the lowest.
    Kill(b);
    EXPECT_TRUE(SettleUntil([&] { return a.P().Has("master 3") && c.S().IsMasterClient(); }));
    EXPECT_EQ(masters({&a, &c}), ".M");
    EXPECT_EQ(a.P().Lines("player-"), std::vector<std::string>{"player- 2"});
}

TEST_P(RoomScenario, AJoinerGetsTheObjectThenTheBufferedCallsInOrderThenLiveTraffic) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Peer& c = Connect("103");
    Host(a, "p2", Options(8));
    ASSERT_TRUE(Note(a.S(), "1", RoomRpcTarget::AllBufferedViaServer));
    ASSERT_TRUE(Note(a.S(), "u", RoomRpcTarget::AllViaServer));  // not kept
    ASSERT_TRUE(Note(a.S(), "2", RoomRpcTarget::AllBufferedViaServer));
    Settle();
    Join(b, "p2");
    ASSERT_TRUE(Note(b.S(), "3", RoomRpcTarget::AllBufferedViaServer));
    Settle();
    ASSERT_TRUE(a.S().LeaveRoom(false));  // its calls stay in the room
    Settle();

    // A buffered call sent while the join is under way reaches the joiner after the log, whether
    // the service orders it before the joiner's entry (replayed) or after it (live).
    ASSERT_TRUE(c.S().JoinRoom("p2"));
    ASSERT_TRUE(Note(b.S(), "during", RoomRpcTarget::AllBufferedViaServer));
    Settle();
    ASSERT_TRUE(c.S().InRoom());
    ASSERT_TRUE(Note(b.S(), "live", RoomRpcTarget::AllViaServer));
    Settle();
    const std::vector<std::string> expected{"joined p2",
                                            "object 1 Network/NetworkView by 1",
                                            "note 1 from 1 101 master",
                                            "note 2 from 1 101 master",
                                            "note 3 from 2 102",
                                            "note during from 2 102 master",
                                            "note live from 2 102 master"};
    std::vector<std::string> seen;
    for (const std::string& l : c.P().Lines())
        if (l.rfind("joined", 0) == 0 || l.rfind("object", 0) == 0 || l.rfind("note", 0) == 0) seen.push_back(l);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(b.P().Notes(), (std::vector<std::string>{"1", "2", "3", "during", "live"}));
}

TEST_P(RoomScenario, ThroughServerCallsArriveInOneOrderAtEveryMemberTheSendersOwnOnlyOnTheWayBack) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Peer& c = Connect("103");
    Gather(a, b, c, "p3", Options(8));
    for (int round = 0; round < 3; ++round) {
        const std::string r = std::to_string(round);
        ASSERT_TRUE(Note(a.S(), "a" + r, RoomRpcTarget::AllViaServer));
        ASSERT_TRUE(Note(b.S(), "b" + r, RoomRpcTarget::AllBufferedViaServer));
        ASSERT_TRUE(Note(c.S(), "c" + r, RoomRpcTarget::AllViaServer));
        ASSERT_TRUE(Note(a.S(), "A" + r, RoomRpcTarget::AllBufferedViaServer));
        const std::vector<std::string> atA = a.P().Notes();
        EXPECT_EQ(std::count(atA.begin(), atA.end(), "a" + r), 0) << "the sender's own call waits for the service";
        m_World->Advance(0.01);
    }
    Settle();
    const std::vector<std::string> order = a.P().Notes();
    ASSERT_EQ(order.size(), 12u);
    EXPECT_EQ(b.P().Notes(), order);
    EXPECT_EQ(c.P().Notes(), order);
    // Each sender's calls keep their own order.
    auto position = [&](const std::string& t) { return std::find(order.begin(), order.end(), t) - order.begin(); };
    EXPECT_LT(position("a0"), position("A0"));
    EXPECT_LT(position("A0"), position("a1"));
}

TEST_P(RoomScenario, DirectCallsRunOnTheSenderAtOnceAndOthersSkipIt) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Host(a, "p4", Options(8));
    Join(b, "p4");

    ASSERT_TRUE(Note(a.S(), "direct", RoomRpcTarget::AllDirect));
    EXPECT_EQ(a.P().Notes(), std::vector<std::string>{"direct"}) << "before any pump";
    EXPECT_TRUE(b.P().Notes().empty());
    ASSERT_TRUE(Note(a.S(), "others", RoomRpcTarget::Others));
    Settle();
    EXPECT_EQ(a.P().Notes(), std::vector<std::string>{"direct"});
    EXPECT_EQ(b.P().Notes(), (std::vector<std::string>{"direct", "others"}));
    EXPECT_TRUE(b.P().Has("note direct from 1 101 master")) << "the relayed copy names the sender";

    // A handler that sends a direct call does not run it inside itself: it runs right after.
    b.P().m_OnNote = [&](const RoomRpcCall& call) {
        if (std::get<std::string>(call.m_Args[0]) == "ping") Note(b.S(), "pong", RoomRpcTarget::AllDirect);
    };
    ASSERT_TRUE(Note(a.S(), "ping"));
    ASSERT_TRUE(Note(a.S(), "after"));
    Settle();
    EXPECT_EQ(b.P().Notes(), (std::vector<std::string>{"direct", "others", "ping", "pong", "after"}));
    EXPECT_EQ(b.P().Depth(), 1);
    // A direct call and calls through the service have no order between them: at the sender of
    // "ping" and "after", "pong" may come before "after" or after it.
    std::vector<std::string> atA = a.P().Notes();
    std::erase(atA, "pong");
    EXPECT_EQ(atA, (std::vector<std::string>{"direct", "ping", "after"}));
    EXPECT_TRUE(a.P().Has("note pong from 2 102"));
}

TEST_P(RoomScenario, PropertyWritesOfTheMasterReachEveryMemberWithTheWritersIdentity) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Peer& c = Connect("103");
    RoomOptions o = Options(8);
    o.m_CustomProperties = {{"b", "5"}, {"b0", ""}};
    Host(a, "f9", o);
    Join(b, "f9");

    ASSERT_TRUE(a.S().SetCurrentRoomProperty("b0", "-7$Rook#3#120#0"));
    EXPECT_EQ(a.S().CurrentRoomProperty("b0"), "-7$Rook#3#120#0") << "the writer's copy changes at once";
    EXPECT_EQ(b.S().CurrentRoomProperty("b0"), "") << "the others see what has arrived so far";
    ASSERT_TRUE(a.S().SetCurrentRoomVisible(false));
    EXPECT_FALSE(b.S().SetCurrentRoomProperty("b1", "-9$x#1#1#0")) << "only the master writes";
    Settle();
    for (Peer* p : {&a, &b}) {
        EXPECT_EQ(p->S().CurrentRoomProperty("b0"), "-7$Rook#3#120#0");
        EXPECT_EQ(p->S().CurrentRoomProperty("b1"), std::nullopt);
        EXPECT_FALSE(p->S().CurrentRoomIsVisible());
        EXPECT_EQ(p->P().Lines("prop"), std::vector<std::string>{"prop b0=-7$Rook#3#120#0 by 1"});
    }
    // A joiner starts from the room's current properties.
    Join(c, "f9");
    EXPECT_EQ(c.S().CurrentRoomProperties(),
              (std::map<std::string, std::string>{{"b", "5"}, {"b0", "-7$Rook#3#120#0"}}));
    EXPECT_FALSE(c.S().CurrentRoomIsVisible());
}

TEST_P(RoomScenario, AnEmptyRoomKeepsItsLogFor60SecondsThenCloses) {
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Host(a, "p6", Options(8));
    ASSERT_TRUE(Note(a.S(), "kept", RoomRpcTarget::AllBufferedViaServer));
    Settle();
    ASSERT_TRUE(a.S().LeaveRoom(false));
    Settle();

    // Within its time to live an empty room can be joined again, and replays its log (a rejoin).
    m_World->Advance(58);
    Join(b, "p6");
    EXPECT_EQ(b.P().Notes(), std::vector<std::string>{"kept"});
    EXPECT_TRUE(b.S().IsMasterClient());
    ASSERT_TRUE(b.S().LeaveRoom(false));
    Settle();

    m_World->Advance(58.5);
    ASSERT_TRUE(a.S().CreateRoom("p6", Options(8)));
    Settle();
    EXPECT_EQ(a.P().Lines("create-failed"),
              std::vector<std::string>{"create-failed " + std::to_string(RoomErrorCode::RoomNameTaken)});

    m_World->Advance(1.5);  // 60 s and more since it emptied
    ASSERT_TRUE(b.S().JoinRoom("p6"));
    Settle();
    EXPECT_EQ(b.P().Lines("join-failed"),
              std::vector<std::string>{"join-failed " + std::to_string(RoomErrorCode::RoomNotFound)});
    ASSERT_TRUE(a.S().CreateRoom("p6", Options(8)));
    Settle();
    EXPECT_TRUE(a.S().InRoom());
    EXPECT_EQ(a.S().LocalActorNumber(), 1) << "a new room";
}

TEST_P(RoomScenario, FourClientsUnderJitterAndDropsSeeOneOrderOfThroughServerCalls) {
    const auto seen = RunFourClientsUnderFaults(*m_World, 400);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_GT(seen[0].size(), 1500u);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(seen[i], seen[0]) << "client " << i;
}

TEST_P(RoomScenario, ARoomLimitedToItsSeatsAdmitsOnlyThemAndASeatThatLeftSeesTheBufferedLogAgain) {
    Peer& a = Connect("301");
    Peer& b = Connect("302");
    Peer& outsider = Connect("303");
    Host(a, "s1", Options(4));
    Join(b, "s1");
    ASSERT_TRUE(Note(a.S(), "start", RoomRpcTarget::AllBufferedViaServer));
    // Only the master limits the room; a guest's try changes nothing.
    EXPECT_FALSE(b.S().SetCurrentRoomSeats({"302"}));
    ASSERT_TRUE(a.S().SetCurrentRoomSeats({"301", "302"}));
    Settle();

    // Anyone else is refused by name and never finds it at random; the room stays open.
    ASSERT_TRUE(outsider.S().JoinRoom("s1"));
    Settle();
    EXPECT_TRUE(outsider.P().Has("join-failed " + std::to_string(RoomErrorCode::RoomClosed)));
    ASSERT_TRUE(outsider.S().JoinRandomRoom());
    Settle();
    EXPECT_TRUE(outsider.P().Has("random-failed " + std::to_string(RoomErrorCode::NoRandomMatchFound)));
    EXPECT_TRUE(a.S().CurrentRoomIsOpen());

    // A seat that left comes back and gets the object and the buffered call again.
    ASSERT_TRUE(b.S().LeaveRoom(false));
    Settle();
    b.P().Clear();
    Join(b, "s1");
    EXPECT_EQ(b.P().Lines("object").size(), 1u);
    EXPECT_EQ(b.P().Notes(), std::vector<std::string>{"start"});
    EXPECT_EQ(a.S().CurrentRoomPlayerCount(), 2);
}

}  // namespace roomtest
