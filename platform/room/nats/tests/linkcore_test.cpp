// A player's link without a server: the reply subjects of deliveries, records that overtake the
// admission, a client too far behind that stops taking records and asks for them again, calls
// too large to send, and a room made after the client gave up on it, left at once.
#include <gtest/gtest.h>

#include "platform/room/auth/RoomSubjects.h"
#include "platform/room/nats/RoomLinkCore.h"

namespace plat {
namespace {

using namespace roomnats;

// One room id shared by the lookup answer, the admission, the log subjects and the stream name in
// Reply, so the core takes them as the same room.
constexpr const char* kInc = "i00000000000000aa";

// Stands in for the connection: it records what the core asks for and does nothing itself, so a
// test can play the server by calling Answer and Deliver and then read what came out.
class Io final : public RoomLinkIo {
public:
    void Publish(const std::string& subject, std::vector<std::uint8_t> bytes) override {
        m_Published.push_back({subject, std::move(bytes)});
    }
    void Emit(std::vector<std::uint8_t> event) override {
        // Counts encoded bytes and is not lowered when Kinds empties the events; a test that needs
        // the client caught up has to set m_Backlog to 0 itself.
        m_Backlog += event.size();
        m_Events.push_back(DecodeRoomEvent(event));
    }
    void Write(LogLevel, const std::string& text) override { m_Log.push_back(text); }
    std::size_t Backlog() const override { return m_Backlog; }
    void SubscribeSession(std::uint64_t session, const std::string& subject) override {
        // Deliver hands this number back to the core, so a delivery belongs to the subscription
        // the core asked for last; after an unsubscribe it is 0.
        m_Session = session;
        m_SessionSubject = subject;
    }
    void UnsubscribeSession(std::uint64_t) override { m_Session = 0; }
    void UseRenewedJwt(const std::string&, std::int64_t) override {}
    void Settled(std::size_t n) override { m_Settled += n; }
    void Close() override {}

    // The messages published, decoded as room messages (those to the room's subject).
    std::vector<RoomMessage> ToRoom() {
        std::vector<RoomMessage> out;
        for (const auto& [subject, bytes] : m_Published)
            if (subject.rfind("qel.in.", 0) == 0) out.push_back(DecodeRoomMessage(bytes));
        // Drops the messages to other subjects too, so the next call shows just what was published
        // after this one.
        m_Published.clear();
        return out;
    }
    // Names each event by its position in the RoomEvent variant, for example 8 for a room left and
    // 14 for a call; reordering the variant changes the numbers expected below. It also empties
    // the list, which is why some tests call it just to discard events.
    std::vector<std::string> Kinds() {
        std::vector<std::string> out;
        for (const RoomEvent& e : m_Events) out.push_back(std::to_string(e.index()));
        m_Events.clear();
        return out;
    }

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> m_Published;
    std::vector<RoomEvent> m_Events;
    std::vector<std::string> m_Log;
    std::size_t m_Backlog = 0;
    std::size_t m_Settled = 0;
    std::uint64_t m_Session = 0;
    std::string m_SessionSubject;
};

// Builds the shorter JetStream reply form with the same number as stream and consumer sequence and
// nothing pending: Reply(4) ends in ".m2.1.4.4.1700000000000000000.0".
std::string Reply(std::uint64_t seq, const std::string& stream = std::string("QELR_") + kInc) {
    return "$JS.ACK." + stream + ".m2.1." + std::to_string(seq) + "." + std::to_string(seq) + ".1700000000000000000.0";
}

class PlatRoomLinkCore : public testing::Test {
protected:
    // Brings the link to the point where it accepts operations: opened, then its first clock
    // question answered. The last two fields of the identity are the start and end of the
    // credentials' life, both 0 here.
    PlatRoomLinkCore() : m_Core(m_Io, {"102", "b", "0.0.17", "l2", "UKEY", 0, 0}, NatsRoomTimings{}, 5) {
        m_Core.Opened({"NSERVER", 9}, m_Now, m_Now);
        m_Core.Answer(EncodeRoomAnswer(AnswerClock{1, 1700000000000}), m_Now, m_Now);
        m_Io.Kinds();  // connected, connected to master
    }
    // Joins "p1" up to the authority's admission; answers the join token.
    std::uint64_t Enter() {
        // A join takes two steps: the name is looked up first, and just the answer with the room's
        // id makes the core publish its enter message to that room.
        m_Core.Handle(RoomOpJoinRoom{"p1"}, m_Now, m_Now);
        m_Core.Answer(EncodeRoomAnswer(AnswerFound{4, {FoundRoom{kInc, "p1"}}}), m_Now, m_Now);
        const std::vector<RoomMessage> sent = m_Io.ToRoom();
        EXPECT_EQ(sent.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<RoomEnter>(sent.at(0).m_Body));
        // Kept for Admit, which has to answer this very request; Enter must therefore run before
        // Admit.
        m_Enter = std::get<RoomEnter>(sent.at(0).m_Body).m_RequestId;
        return sent.at(0).m_JoinToken;
    }
    void Admit() { m_Core.Answer(EncodeRoomAnswer(AnswerAdmitted{m_Enter, kInc}), m_Now, m_Now); }
    // `seq` is the record's place in the stream, `opSeq` the sender's own number for the
    // operation, 0 for records such as a creation or an entry. The sender travels in the subject,
    // not in the record.
    void Deliver(std::uint64_t seq, const std::string& sender, const RoomRecord& record, std::uint32_t opSeq = 0) {
        m_Core.Delivery(m_Io.m_Session, LogSubject(kInc, sender), Reply(seq), EncodeStoredRecord(opSeq, record), m_Now);
    }
    // The room as 101 made it, and 102's own entry with `token`.
    void History(std::uint64_t token) {
        // Fills places 1 to 3 of the stream, so the next live record in a test is number 4. The
        // token must be the one Enter returned, or the entry is not taken as this session's own.
        RoomOptions o;
        o.m_MaxPlayers = 4;
        Deliver(1, "101", RoomRecCreate{o, "a", 1, "l1"});
        Deliver(2, "101", RoomOpInstantiate{"Network/NetworkView"}, 1);
        Deliver(3, "102", RoomRecJoin{"b", token, "l2"});
    }

    // Must stay above m_Core: members are built in the order they are declared, and the core is
    // given this object in its constructor.
    Io m_Io;
    // Milliseconds, moved by hand; the tests pass it for both clock arguments of the core.
    std::int64_t m_Now = 1000;
    RoomLinkCore m_Core;
    std::uint32_t m_Enter = 0;
};

TEST(PlatRoomLinkDelivery, TheReplySubjectOfADeliveryNamesItsStreamAndPlace) {
    const std::optional<DeliveryInfo> v1 = ParseDeliveryReply("$JS.ACK.QELR_x.m2.1.17.9.1700000000000000000.3");
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->m_Stream, "QELR_x");
    EXPECT_EQ(v1->m_StreamSequence, 17u);
    EXPECT_EQ(v1->m_TimestampNs, 1700000000000000000);
    // The longer reply form puts a domain and an account hash before the stream name and a token
    // at the end, so each field sits two places further on.
    const std::optional<DeliveryInfo> v2 = ParseDeliveryReply("$JS.ACK.dom.acchash.QELR_y.m2.1.5.5.17.0.token");
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->m_Stream, "QELR_y");
    EXPECT_EQ(v2->m_StreamSequence, 5u);
    // Among these are a sequence that is no number, a sequence of 0 (streams count from 1), a
    // missing last field and an empty stream name.
    for (const char* bad : {"", "_INBOX.x", "$JS.ACK.QELR_x.m2.1.x.9.1.3", "$JS.ACK.QELR_x.m2.1.0.9.1.3",
                            "$JS.ACK.QELR_x.m2.1.17.9.1", "$JS.ACK..m2.1.17.9.1.3", "$JS.ACK.a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q"})
        EXPECT_FALSE(ParseDeliveryReply(bad)) << bad;
}

TEST_F(PlatRoomLinkCore, RecordsThatOvertakeTheAdmissionCountAndWaitToBeTold) {
    const std::uint64_t token = Enter();
    // The session is subscribed as soon as the enter message is out, not at the admission; that is
    // what lets records arrive first.
    EXPECT_EQ(m_Io.m_SessionSubject, DeliverySubject("102", "l2", token));
    History(token);
    EXPECT_TRUE(m_Io.Kinds().empty()) << "nothing told before the admission";
    Admit();
    // joined room (7), the object (13); in the order they happened.
    EXPECT_EQ(m_Io.Kinds(), (std::vector<std::string>{"7", "13"}));
    EXPECT_TRUE(m_Io.ToRoom().empty()) << "no record had to come again";
}

TEST_F(PlatRoomLinkCore, AClientFarBehindStopsTakingRecordsAndAsksForThemAgainOnceCaughtUp) {
    const std::uint64_t token = Enter();
    Admit();
    History(token);
    m_Io.Kinds();
    // One byte over the limit is enough for the core to stop taking records.
    m_Io.m_Backlog = NatsRoomTimings{}.m_MaxBacklogBytes + 1;  // the client stopped pumping
    Deliver(4, "101", RoomOpRpc{1, RoomRpcTarget::AllViaServer, "Note", EncodeRoomArgs({})}, 2);
    Deliver(5, "101", RoomOpRpc{1, RoomRpcTarget::AllViaServer, "Note", EncodeRoomArgs({})}, 3);
    EXPECT_TRUE(m_Io.Kinds().empty()) << "dropped, to come again";
    m_Core.Tick(m_Now, m_Now, 0);
    EXPECT_TRUE(m_Io.ToRoom().empty()) << "not while it is behind";
    m_Io.m_Backlog = 0;
    m_Now += 10;
    m_Core.Tick(m_Now, m_Now, 0);
    const std::vector<RoomMessage> asked = m_Io.ToRoom();
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<RoomResume>(asked[0].m_Body));
    // History ended at 3, and the dropped records 4 and 5 did not move the place, so the core asks
    // for what follows 3.
    EXPECT_EQ(std::get<RoomResume>(asked[0].m_Body).m_LastSequence, 3u);
    m_Core.Answer(EncodeRoomAnswer(AnswerResumed{kInc, token, true}), m_Now, m_Now);
    Deliver(4, "101", RoomOpRpc{1, RoomRpcTarget::AllViaServer, "Note", EncodeRoomArgs({})}, 2);
    Deliver(4, "101", RoomOpRpc{1, RoomRpcTarget::AllViaServer, "Note", EncodeRoomArgs({})}, 2);  // twice: once
    Deliver(6, "101", RoomOpRpc{1, RoomRpcTarget::AllViaServer, "Note", EncodeRoomArgs({})}, 4);  // a gap: asked again
    // Three deliveries give one call: the first 4 is told, the second 4 is a repeat, and 6 is held
    // back because 5 is missing.
    EXPECT_EQ(m_Io.Kinds(), std::vector<std::string>{"14"});
    EXPECT_TRUE(std::holds_alternative<RoomResume>(m_Io.ToRoom().at(0).m_Body));
}

TEST_F(PlatRoomLinkCore, OperationsAreNumberedConfirmedByTheirRecordsAndTooLargeOnesRefused) {
    const std::uint64_t token = Enter();
    Admit();
    History(token);
    m_Io.Kinds();
    // The entry may have settled something already, so the check below counts from here.
    const std::size_t settled = m_Io.m_Settled;
    m_Core.Handle(RoomOpRpc{1, RoomRpcTarget::AllViaServer, "A", EncodeRoomArgs({})}, m_Now, m_Now);
    m_Core.Handle(RoomOpRpc{1, RoomRpcTarget::AllViaServer, "B", EncodeRoomArgs({})}, m_Now, m_Now);
    std::vector<RoomMessage> sent = m_Io.ToRoom();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::get<RoomSend>(sent[1].m_Body).m_Seq, 2u);
    // The floor stays at 1 while operation 1 is still unconfirmed, although this message carries
    // operation 2.
    EXPECT_EQ(std::get<RoomSend>(sent[1].m_Body).m_Floor, 1u);
    // Not confirmed in time: both again.
    m_Now += NatsRoomTimings{}.m_ResendMs;
    m_Core.Tick(m_Now, m_Now, 0);
    EXPECT_EQ(m_Io.ToRoom().size(), 2u);
    // Its record confirms an operation and every one before it.
    Deliver(4, "102", RoomOpRpc{1, RoomRpcTarget::AllViaServer, "B", EncodeRoomArgs({})}, 2);
    // Just the record of operation 2 arrived, yet both count as settled.
    EXPECT_EQ(m_Io.m_Settled - settled, 2u);
    m_Now += 10 * NatsRoomTimings{}.m_ResendMs;
    m_Core.Tick(m_Now, m_Now, 0);
    EXPECT_TRUE(m_Io.ToRoom().empty());

    m_Io.m_Events.clear();
    // The arguments encode without complaint; it is the core that refuses the call, with a fault
    // event and nothing published.
    m_Core.Handle(RoomOpRpc{1, RoomRpcTarget::Others, "Big", EncodeRoomArgs({RoomArg{std::string(9000, 'x')}})}, m_Now, m_Now);
    EXPECT_TRUE(m_Io.ToRoom().empty());
    ASSERT_EQ(m_Io.m_Events.size(), 1u);
    EXPECT_EQ(std::get<RoomEvServiceFault>(m_Io.m_Events[0]).m_Fault, RoomServiceFault::CallNotStored);
}

TEST_F(PlatRoomLinkCore, ARoomMadeAfterTheClientGaveUpOnItIsLeftAtOnce) {
    m_Core.Handle(RoomOpCreateRoom{"p1", RoomOptions{}}, m_Now, m_Now);
    // Forgets the request to create, so the check after the admission sees just what the late
    // answer caused.
    m_Io.m_Published.clear();
    m_Core.Handle(RoomOpLeaveRoom{false}, m_Now, m_Now);
    EXPECT_EQ(m_Io.Kinds(), std::vector<std::string>{"8"}) << "left room";
    m_Core.Answer(EncodeRoomAnswer(AnswerAdmitted{4, kInc}), m_Now, m_Now);  // the create was request 4 (after 3 clocks)
    const std::vector<RoomMessage> sent = m_Io.ToRoom();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<RoomSend>(sent[0].m_Body));
    EXPECT_TRUE(std::holds_alternative<RoomOpLeaveRoom>(std::get<RoomSend>(sent[0].m_Body).m_Op));
    EXPECT_TRUE(m_Io.Kinds().empty()) << "the client hears nothing of that room";
    EXPECT_FALSE(m_Core.Quiet());
    // The leave is operation 1 of that entry, acknowledged under the join token the core chose;
    // until then the core still has work and is not quiet.
    m_Core.Answer(EncodeRoomAnswer(AnswerAcked{kInc, sent[0].m_JoinToken, 1, {}}), m_Now, m_Now);
    EXPECT_TRUE(m_Core.Quiet());
}

TEST(PlatRoomLinkCredentials, CredentialsNearTheirEndAreRenewedInARoomAndOutsideOneTheClientIsTold) {
    Io io;
    // The credentials live 60 seconds, from 1700000000 to 1700000060. The third argument of Tick
    // is Unix time in seconds: with 30 seconds left nothing is told, with 15 left the client gets
    // the fault, as there is no room whose owner could renew them.
    RoomLinkCore core(io, {"102", "b", "0.0.17", "l2", "UKEY", 1700000000, 1700000060}, NatsRoomTimings{}, 5);
    core.Opened({"NSERVER", 9}, 1000, 1000);
    core.Answer(EncodeRoomAnswer(AnswerClock{1, 1700000000000}), 1000, 1000);
    io.Kinds();
    core.Tick(1100, 1100, 1700000030);  // two thirds of the life left
    EXPECT_TRUE(io.Kinds().empty());
    core.Tick(1200, 1200, 1700000045);
    ASSERT_EQ(io.m_Events.size(), 1u);
    EXPECT_EQ(std::get<RoomEvServiceFault>(io.m_Events[0]).m_Fault, RoomServiceFault::CredentialsExpiring);
    io.m_Events.clear();
    core.Tick(1300, 1300, 1700000046);
    EXPECT_TRUE(io.m_Events.empty()) << "told once";
    // The new life is 7200 seconds, so one second later nothing is due.
    core.NewCredentials("UKEY2", 1700000046, 1700007246);  // a fresh login
    core.Tick(1400, 1400, 1700000047);
    EXPECT_TRUE(io.m_Events.empty());
}

}  // namespace
}  // namespace plat
