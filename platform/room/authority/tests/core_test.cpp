// The room authority's rules without a server: who may enter a room, operations numbered and
// done exactly once (stored, relayed or refused), each user's rate, members recorded gone when
// their connections end and not while they come back in time, rooms closed when their time to
// live is over, a room read again from its stream when a record went astray, and the rooms of a
// silent instance taken over.
#include <gtest/gtest.h>

#include "platform/room/authority/tests/MemoryBackend.h"

namespace plat::authtest {
namespace {

using namespace roomnats;

struct Player {
    std::string m_User, m_Link;
    RoomConnectionRef m_Connection;
    std::uint64_t m_JoinToken = 0;
    std::uint32_t m_Seq = 0;
    std::uint32_t m_NextRequest = 1;
};

RoomOptions Options(int max = 4) {
    RoomOptions o;
    o.m_MaxPlayers = max;
    o.m_EmptyRoomTtlMs = 60000;
    return o;
}

class PlatRoomAuthorityCore : public testing::Test {
public:
    PlatRoomAuthorityCore() { m_Core = MakeCore("a1"); }

    std::unique_ptr<RoomAuthorityCore> MakeCore(const std::string& instance) {
        RoomAuthorityCore::Settings s;
        s.m_Instance = instance;
        s.m_Timings.m_GraceMs = 1000;
        s.m_Timings.m_StaleMs = 2000;
        s.m_Timings.m_AuditMs = 5000;
        return std::make_unique<RoomAuthorityCore>(m_Backend, s, 42);
    }

    Player& Connect(const std::string& uid, std::uint64_t cid = 0) {
        Player& p = m_Players[uid];
        p.m_User = uid;
        p.m_Link = "l" + uid;
        p.m_Connection = RoomConnectionRef{"NSERVER", cid ? cid : std::stoull(uid)};
        m_Backend.m_Connections[{"NSERVER", p.m_Connection.m_ClientId}] = uid;
        return p;
    }
    void Lobby(Player& p, LobbyBody body) {
        m_Core->Lobby(LobbySubject(p.m_User), EncodeLobbyRequest(LobbyRequest{p.m_NextRequest++, p.m_Link, "0.0.17", body}),
                      m_Now, 1700000000000);
    }
    void Room(Player& p, const std::string& inc, RoomBody body) {
        m_Core->InRoom(RoomInSubject(inc, p.m_User), EncodeRoomMessage(RoomMessage{p.m_JoinToken, p.m_Link, body}), m_Now,
                       1700000000);
    }
    RoomAnswer Last(Player& p) {
        std::vector<RoomAnswer> a = m_Backend.AnswersTo(p.m_User);
        EXPECT_FALSE(a.empty()) << p.m_User;
        return a.empty() ? RoomAnswer{} : a.back();
    }
    std::string Create(Player& p, const std::string& name, RoomOptions o = Options()) {
        p.m_JoinToken = 0x1000 + p.m_NextRequest;
        Lobby(p, LobbyCreate{name, o, "nick" + p.m_User, p.m_JoinToken, p.m_Connection});
        const RoomAnswer a = Last(p);
        const auto* admitted = std::get_if<AnswerAdmitted>(&a);
        if (!admitted) return {};
        Room(p, admitted->m_Incarnation, RoomSend{++p.m_Seq, p.m_Seq, RoomOpInstantiate{"Network/NetworkView"}});
        Flush();
        return admitted->m_Incarnation;
    }
    // An entry; the answer's failure code, 0 when admitted.
    int Enter(Player& p, const std::string& inc, std::string version = "0.0.17") {
        p.m_JoinToken = 0x2000 + p.m_NextRequest;
        p.m_Seq = 0;
        Room(p, inc, RoomEnter{p.m_NextRequest++, "nick" + p.m_User, version, p.m_Connection});
        Flush();
        const RoomAnswer a = Last(p);
        if (std::holds_alternative<AnswerAdmitted>(a)) return 0;
        if (const auto* f = std::get_if<AnswerFailed>(&a)) return f->m_Code;
        return -1;
    }
    void Send(Player& p, const std::string& inc, RoomOp op) {
        ++p.m_Seq;
        Room(p, inc, RoomSend{p.m_Seq, p.m_Seq, std::move(op)});
    }
    void Flush() { m_Backend.Acknowledge(*m_Core, m_Now); }
    void Advance(std::int64_t ms) {
        for (std::int64_t t = 0; t < ms; t += 50) {
            m_Now += 50;
            m_Core->Tick(m_Now);
            Flush();
        }
    }
    static RoomOpRpc Note(const std::string& text, RoomRpcTarget target = RoomRpcTarget::AllBufferedViaServer) {
        return RoomOpRpc{1, target, "Note", EncodeRoomArgs({RoomArg{text}})};
    }
    std::vector<std::string> Notes(const std::string& inc) {
        std::vector<std::string> out;
        for (const auto& [sender, rec] : m_Backend.Records(inc))
            if (const auto* rpc = std::get_if<RoomOpRpc>(&rec)) out.push_back(sender + ":" + std::get<std::string>(DecodeRoomArgs(rpc->m_Args)[0]));
        return out;
    }
    std::vector<std::string> Membership(const std::string& inc) {
        std::vector<std::string> out;
        for (const auto& [sender, rec] : m_Backend.Records(inc)) {
            if (std::holds_alternative<RoomRecCreate>(rec)) out.push_back("create " + sender);
            if (std::holds_alternative<RoomRecJoin>(rec)) out.push_back("join " + sender);
            if (std::holds_alternative<RoomRecLeave>(rec)) out.push_back("leave " + sender);
            if (const auto* g = std::get_if<RoomRecGone>(&rec)) out.push_back("gone " + std::to_string(g->m_Actors.at(0)));
        }
        return out;
    }

    MemoryBackend m_Backend;
    std::unique_ptr<RoomAuthorityCore> m_Core;
    std::int64_t m_Now = 1700000000000;
    std::map<std::string, Player> m_Players;
};

TEST_F(PlatRoomAuthorityCore, EntryFollowsTheRoomsRules) {
    struct Case {
        const char* m_Name;
        std::function<std::string(PlatRoomAuthorityCore&)> m_Room;  // makes the room, answers its incarnation
        std::string m_Version = "0.0.17";
        bool m_ForeignConnection = false;
        int m_Code;
    };
    auto room = [](RoomOptions o) {
        return [o](PlatRoomAuthorityCore& t) { return t.Create(t.Connect("101"), "p1", o); };
    };
    RoomOptions closed = Options();
    closed.m_IsOpen = false;
    auto started = [](std::vector<std::string> seats) {
        return [seats](PlatRoomAuthorityCore& t) {
            Player& host = t.Connect("101");
            const std::string inc = t.Create(host, "p1");
            t.Send(host, inc, RoomOpRpc{1, RoomRpcTarget::AllBufferedViaServer, kRoomStartCall,
                                        EncodeRoomArgs({RoomArg{5.0}, RoomArg{seats}, RoomArg{seats}})});
            t.Flush();
            return inc;
        };
    };
    const Case cases[] = {
        {"an open room with space", room(Options()), "0.0.17", false, 0},
        {"a closed room", room(closed), "0.0.17", false, RoomErrorCode::RoomClosed},
        {"a full room", room(Options(1)), "0.0.17", false, RoomErrorCode::RoomFull},
        {"another game version", room(Options()), "0.0.18", false, RoomErrorCode::RoomNotFound},
        {"a connection that is not the user's", room(Options()), "0.0.17", true, RoomErrorCode::InvalidRequest},
        {"a started match without a seat", started({"101", "-7"}), "0.0.17", false, RoomErrorCode::RoomClosed},
        {"a started match with a seat", started({"101", "102"}), "0.0.17", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        m_Backend = MemoryBackend{};
        m_Core = MakeCore("a1");
        m_Players.clear();
        const std::string inc = c.m_Room(*this);
        ASSERT_FALSE(inc.empty());
        Player& guest = Connect("102");
        if (c.m_ForeignConnection) guest.m_Connection.m_ClientId = 101;
        EXPECT_EQ(Enter(guest, inc, c.m_Version), c.m_Code);
        EXPECT_EQ(Membership(inc).back(), c.m_Code == 0 ? "join 102" : "create 101");
        EXPECT_EQ(m_Backend.m_Deliveries.count({inc, 2}), c.m_Code == 0 ? 1u : 0u) << "its records are delivered to it";
    }
}

TEST_F(PlatRoomAuthorityCore, AUsersSecondSessionWaitsForTheFirstToEndThenReplacesIt) {
    Player& host = Connect("101");
    const std::string inc = Create(host, "p1");
    Player& b = Connect("102");
    ASSERT_EQ(Enter(b, inc), 0);
    Player twin = b;
    twin.m_Connection.m_ClientId = 902;
    m_Backend.m_Connections[{"NSERVER", 902}] = "102";
    EXPECT_EQ(Enter(twin, inc), RoomErrorCode::UserAlreadyInRoom);
    m_Backend.m_Connections.erase({"NSERVER", 102});  // the first session's process ended
    EXPECT_EQ(Enter(twin, inc), 0) << "replaced at once, without waiting for the grace";
    EXPECT_EQ(Membership(inc), (std::vector<std::string>{"create 101", "join 102", "join 102"}));
}

TEST_F(PlatRoomAuthorityCore, EachOperationIsDoneOnceInTheSendersOrder) {
    Player& a = Connect("101");
    const std::string inc = Create(a, "p1");
    Player& b = Connect("102");
    ASSERT_EQ(Enter(b, inc), 0);
    m_Backend.AnswersTo("101");
    Send(b, inc, Note("b1"));
    Room(b, inc, RoomSend{1, 1, Note("b1")});  // sent again: stored once, the sender told how far it got
    const RoomAnswer hint = Last(b);
    ASSERT_TRUE(std::holds_alternative<AnswerAcked>(hint));
    EXPECT_EQ(std::get<AnswerAcked>(hint).m_UpTo, 1u);
    Room(b, inc, RoomSend{3, 2, Note("b3")});  // 2 is missing: nothing stored until it comes
    Send(b, inc, Note("b2"));
    Room(b, inc, RoomSend{3, 2, Note("b3")});
    b.m_Seq = 3;
    Flush();
    EXPECT_EQ(Notes(inc), (std::vector<std::string>{"102:b1", "102:b2", "102:b3"}));

    // Refused writes are done too (refused, once), and the sender hears why.
    Send(b, inc, RoomOpSetProperty{"b0", "1$forged"});
    const RoomAnswer refused = Last(b);
    ASSERT_TRUE(std::holds_alternative<AnswerAcked>(refused));
    ASSERT_EQ(std::get<AnswerAcked>(refused).m_Refused.size(), 1u);
    EXPECT_EQ(std::get<AnswerAcked>(refused).m_Refused[0].m_Message, "only the master writes properties");

    // A direct call goes to the others only, and is never stored.
    Send(b, inc, Note("hi", RoomRpcTarget::Others));
    const std::vector<RoomAnswer> atA = m_Backend.AnswersTo("101");
    ASSERT_EQ(atA.size(), 1u);
    EXPECT_EQ(std::get<AnswerRelayed>(atA[0]).m_Sender, "102");
    EXPECT_TRUE(std::holds_alternative<AnswerAcked>(Last(b)));
    EXPECT_EQ(Notes(inc).size(), 3u);

    // Numbers below the floor were confirmed by a former owner: they count as done.
    Room(b, inc, RoomSend{9, 9, Note("b9")});
    Flush();
    EXPECT_EQ(Notes(inc).back(), "102:b9");
}

TEST_F(PlatRoomAuthorityCore, AFloodingUserIsHeldToItsRateAndOthersAreNot) {
    Player& a = Connect("101");
    const std::string inc = Create(a, "p1");
    Player& b = Connect("102");
    ASSERT_EQ(Enter(b, inc), 0);
    for (int i = 0; i < 5000; ++i) Send(a, inc, Note("flood"));  // within one instant
    Flush();
    const std::size_t stored = Notes(inc).size();
    EXPECT_LE(stored, 1000u) << "the burst";
    EXPECT_GE(stored, 900u);
    Send(b, inc, Note("b"));
    Flush();
    EXPECT_EQ(Notes(inc).back(), "102:b");
    // Lobby requests have a budget of their own (its entry took one): clock answers stop after the burst.
    for (int i = 0; i < 100; ++i) Lobby(b, LobbyClock{});
    EXPECT_EQ(m_Backend.AnswersTo("102").size(), 19u);
    // So have rooms made (each holds a stream for its time to live).
    m_Now += 60000;
    Player& c = Connect("103");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Create(c, "r" + std::to_string(i)).empty()) << i;
    Lobby(c, LobbyCreate{"r3", Options(), "n", 99, c.m_Connection});
    const RoomAnswer refused = Last(c);
    ASSERT_TRUE(std::holds_alternative<AnswerFailed>(refused));
    EXPECT_EQ(std::get<AnswerFailed>(refused).m_Message, "too many rooms made of late");
}

TEST_F(PlatRoomAuthorityCore, AMemberWhoseConnectionEndsGoesAfterTheGraceUnlessItComesBack) {
    Player& a = Connect("101");
    const std::string inc = Create(a, "p1");
    Player& b = Connect("102");
    Player& c = Connect("103");
    ASSERT_EQ(Enter(b, inc), 0);
    ASSERT_EQ(Enter(c, inc), 0);

    // b's connection ends and it comes back on a new one within the grace: it stays.
    m_Core->ConnectionClosed(b.m_Connection, m_Now);
    Advance(500);
    b.m_Connection.m_ClientId = 502;
    m_Backend.m_Connections[{"NSERVER", 502}] = "102";
    Room(b, inc, RoomResume{4, b.m_Connection});
    EXPECT_TRUE(std::get<AnswerResumed>(Last(b)).m_Ok);
    EXPECT_EQ(m_Backend.m_Deliveries.at({inc, 2}).second, 5u) << "its records again from the one after the last it saw";
    // c's ends for good: recorded gone by the service once the grace is over, not before.
    m_Core->ConnectionClosed(c.m_Connection, m_Now);
    Advance(900);
    EXPECT_EQ(Membership(inc).back(), "join 103");
    Advance(200);
    EXPECT_EQ(Membership(inc).back(), "gone 3");
    EXPECT_EQ(m_Backend.m_Deliveries.count({inc, 3}), 0u);
    Send(c, inc, Note("late"));
    EXPECT_FALSE(std::get<AnswerResumed>(Last(c)).m_Ok) << "its session is over";

    // A connection the server no longer lists (its end went unheard) is found by the audit.
    m_Backend.m_Connections.erase({"NSERVER", 502});
    Advance(5000 + 1100);
    EXPECT_EQ(Membership(inc).back(), "gone 2");
}

TEST_F(PlatRoomAuthorityCore, AnAuditWhileCutOffFromTheServerTakesNobodyForGone) {
    Player& a = Connect("101");
    const std::string inc = Create(a, "p1");
    Player& b = Connect("102");
    ASSERT_EQ(Enter(b, inc), 0);

    // Cut off through several audits and well past the grace: every member stays.
    m_Backend.m_CutOff = true;
    Advance(2 * 5000 + 1100);
    EXPECT_EQ(Membership(inc).back(), "join 102");
    // Back, and the server answers: a connection it no longer lists ends after the grace.
    m_Backend.m_CutOff = false;
    m_Backend.m_Connections.erase({"NSERVER", 102});
    Advance(5000 + 1100);
    EXPECT_EQ(Membership(inc).back(), "gone 2");
}

TEST_F(PlatRoomAuthorityCore, AnEmptyRoomClosesWhenItsTimeToLiveIsOver) {
    for (int ttl : {0, 60000}) {
        SCOPED_TRACE(ttl);
        m_Backend = MemoryBackend{};
        m_Core = MakeCore("a1");
        Player& a = Connect("101");
        RoomOptions o = Options();
        o.m_EmptyRoomTtlMs = ttl;
        const std::string inc = Create(a, "p1", o);
        Send(a, inc, RoomOpLeaveRoom{});
        Flush();
        EXPECT_EQ(m_Backend.m_Streams.count(inc), ttl == 0 ? 0u : 1u);
        Advance(59000);
        EXPECT_EQ(m_Backend.m_Streams.count(inc), ttl == 0 ? 0u : 1u);
        Advance(1100);
        EXPECT_EQ(m_Backend.m_Streams.count(inc), 0u) << "the stream goes with the room";
        EXPECT_TRUE(m_Backend.m_Entries.empty());
        EXPECT_TRUE(m_Backend.m_Served.empty());
    }
}

TEST_F(PlatRoomAuthorityCore, ARecordThatWentAstrayMakesTheRoomReadAgainAndTheResentOneCountsOnce) {
    Player& a = Connect("101");
    const std::string inc = Create(a, "p1");
    m_Backend.m_RefuseStores = true;
    Send(a, inc, Note("lost"));
    Flush();
    m_Backend.m_RefuseStores = false;
    Advance(100);  // read again: the record is not in the stream
    Room(a, inc, RoomSend{a.m_Seq, a.m_Seq, Note("lost")});
    Flush();
    EXPECT_EQ(Notes(inc), std::vector<std::string>{"101:lost"});
}

TEST_F(PlatRoomAuthorityCore, TheRoomsOfASilentInstanceAreTakenOverAndItsMembersAskedWhereTheyAre) {
    auto other = MakeCore("a2");
    std::swap(m_Core, other);  // a2 makes the room
    Player& a = Connect("101");
    const std::string inc = Create(a, "p1");
    Player& b = Connect("102");
    ASSERT_EQ(Enter(b, inc), 0);
    std::swap(m_Core, other);
    for (const auto& [key, entry] : m_Backend.m_Entries) m_Core->EntryChanged(key, entry.first, entry.second, m_Now);
    m_Core->InstanceSeen("a2", false, m_Now);
    m_Backend.AnswersTo("101");
    m_Backend.AnswersTo("102");
    Advance(1900);
    EXPECT_FALSE(m_Core->Owns(inc)) << "a2 was heard of lately";
    Advance(200);
    ASSERT_TRUE(m_Core->Owns(inc));
    EXPECT_NE(m_Backend.m_Entries.begin()->second.first.find("\"owner\":\"a1\""), std::string::npos);
    for (const char* uid : {"101", "102"}) {
        const std::vector<RoomAnswer> asked = m_Backend.AnswersTo(uid);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<AnswerCheck>(asked[0]));
    }
    // 101 names its connection; 102 never does and goes after the grace.
    Room(a, inc, RoomResume{3, a.m_Connection});
    EXPECT_TRUE(std::get<AnswerResumed>(Last(a)).m_Ok);
    Advance(1100);
    EXPECT_EQ(Membership(inc).back(), "gone 2");
    // Its numbering goes on from the stream: 101's next operation is its third.
    Send(a, inc, Note("after"));
    Flush();
    EXPECT_EQ(Notes(inc).back(), "101:after");
}

}  // namespace
}  // namespace plat::authtest
