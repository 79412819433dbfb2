// Several authority instances on one server: rooms are shared out among them, and when one is
// killed mid-match (or stops in order) the others take its rooms over with nothing stored lost;
// the members' calls sent meanwhile arrive once, in one order, at every member. Starts a real
// nats-server; takes several seconds.
#include "platform/room/nats/tests/NatsTestPeers.h"

namespace roomtest {
namespace {

class PlatRoomAuthorityFailover : public NatsPeers {
protected:
    PlatRoomAuthorityFailover() : NatsPeers(2) {}

    struct Table {
        std::string m_Name;
        Peer* m_Host = nullptr;
        Peer* m_Guest = nullptr;
    };
    // Four rooms of two, made through whichever instance takes each request.
    void Tables() {
        for (int i = 0; i < 4; ++i) {
            Table t;
            t.m_Name = "p";
            t.m_Name += std::to_string(i);
            t.m_Host = &Connect(std::to_string(101 + 2 * i));
            t.m_Guest = &Connect(std::to_string(102 + 2 * i));
            Meet(*t.m_Host, *t.m_Guest, t.m_Name);
            m_Tables.push_back(t);
        }
    }
    void Talk(const std::string& tag) {
        for (Table& t : m_Tables) {
            ASSERT_TRUE(Note(t.m_Host->S(), tag + "h", RoomRpcTarget::AllBufferedViaServer));
            ASSERT_TRUE(Note(t.m_Guest->S(), tag + "g", RoomRpcTarget::AllViaServer));
        }
    }
    bool AllHave(std::size_t notes) {
        for (Table& t : m_Tables)
            if (t.m_Host->P().Notes().size() != notes || t.m_Guest->P().Notes().size() != notes) return false;
        return true;
    }
    void ExpectWhole(std::size_t notes) {
        for (Table& t : m_Tables) {
            SCOPED_TRACE(t.m_Name);
            EXPECT_EQ(t.m_Host->P().Notes().size(), notes);
            EXPECT_EQ(t.m_Host->P().Notes(), t.m_Guest->P().Notes());
            for (Peer* p : {t.m_Host, t.m_Guest}) {
                EXPECT_EQ(p->S().CurrentRoomPlayerCount(), 2);
                for (const std::string& l : p->P().Lines())
                    EXPECT_TRUE(l.rfind("disconnected", 0) != 0 && l != "left" && l.rfind("player-", 0) != 0) << l;
            }
        }
    }

    std::vector<Table> m_Tables;
};

TEST_F(PlatRoomAuthorityFailover, AKilledInstancesRoomsAreTakenOverWithNothingStoredLost) {
    QuietLog log;
    Tables();
    NatsTestServer& server = m_World.Server();
    EXPECT_EQ(server.Authority(0).OwnedRooms() + server.Authority(1).OwnedRooms(), 4u);
    Talk("a");
    Settle();
    ASSERT_TRUE(AllHave(2));

    // Killed mid-match: its rooms go on through the other instance once it sees the silence.
    server.Authority(0).Crash();
    Talk("b");  // sent while nobody may keep some of the rooms
    m_World.Advance(0.05);
    Talk("c");
    ASSERT_TRUE(Until([&] { return AllHave(6); }, 20));
    Settle();
    EXPECT_EQ(server.Authority(1).OwnedRooms(), 4u);
    ExpectWhole(6);

    // Every record stored before, during and after is there for a newcomer.
    Peer& late = Connect("199");
    Join(late, "p0");
    EXPECT_EQ(late.P().Notes(), (std::vector<std::string>{"ah", "bh", "ch"}));
}

TEST_F(PlatRoomAuthorityFailover, AnInstanceThatStopsInOrderHandsItsRoomsOverAtOnce) {
    QuietLog log;
    Tables();
    NatsTestServer& server = m_World.Server();
    RoomAuthority& leaving = server.Authority(0).OwnedRooms() > 0 ? server.Authority(0) : server.Authority(1);
    RoomAuthority& staying = &leaving == &server.Authority(0) ? server.Authority(1) : server.Authority(0);
    leaving.Stop();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Until([&] { return staying.OwnedRooms() == 4; }, 10));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(TestAuthorityTimings().m_StaleMs))
        << "without waiting for its sign of life to grow stale";
    Talk("a");
    ASSERT_TRUE(Until([&] { return AllHave(2); }, 10));
    ExpectWhole(2);
}

}  // namespace
}  // namespace roomtest
