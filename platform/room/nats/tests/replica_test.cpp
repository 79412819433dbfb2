// The room rebuilt from its records, without a server: what a member is told at its entry and
// after, the rules a record must keep (master-only writes, members only, known objects, entries
// only while open, with space and, once the match started, for its seats; members recorded gone
// by the service only), what one room may hold, sessions replaced by the same user, and records
// that do not decode.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/room/nats/RoomRecords.h"
#include "platform/room/nats/RoomReplica.h"

namespace plat {
namespace {

// Shows a sender as "2:102", with a star if it was master when it wrote; the user id and its colon
// are left out when the room hides it, giving "1*".
std::string Who(const RoomSender& s) {
    return std::to_string(s.m_ActorNumber) + (s.m_UserId.empty() ? "" : ":" + s.m_UserId) + (s.m_IsMaster ? "*" : "");
}

// One line per event: "joined A<local> M<master> [actor:uid ...] {k=v ...}", "player+ A", "player- A M",
// "prop k=v by W", "visible 0 by W", "object V tpl by W", "call V method by W", "left".
std::string Line(const RoomEvent& event) {
    // The lambda is compiled once for each kind of event, and `if constexpr` keeps just the
    // fitting branch, so each branch may use fields the other kinds do not have.
    return std::visit(
        [](const auto& e) -> std::string {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, RoomEvJoinedRoom>) {
                std::string s = "joined A" + std::to_string(e.m_LocalActor) + " M" + std::to_string(e.m_MasterActor) + " [";
                // Has to loop by reference: the last player is recognised by its address, so that
                // no space follows it.
                for (const RoomPlayer& p : e.m_Players)
                    s += std::to_string(p.m_ActorNumber) + ":" + p.m_UserId + (&p == &e.m_Players.back() ? "" : " ");
                s += "] {";
                for (const auto& [k, v] : e.m_Properties) s += k + "=" + v + ";";
                return s + "}" + (e.m_IsVisible ? "" : " hidden");
            } else if constexpr (std::is_same_v<T, RoomEvPlayerJoined>) {
                return "player+ " + std::to_string(e.m_Player.m_ActorNumber);
            } else if constexpr (std::is_same_v<T, RoomEvPlayerLeft>) {
                return "player- " + std::to_string(e.m_ActorNumber) + " M" + std::to_string(e.m_MasterActor);
            } else if constexpr (std::is_same_v<T, RoomEvPropertyChanged>) {
                return "prop " + e.m_Key + "=" + e.m_Value + " by " + Who(e.m_Writer);
            } else if constexpr (std::is_same_v<T, RoomEvVisibilityChanged>) {
                return std::string("visible ") + (e.m_Visible ? "1" : "0") + " by " + Who(e.m_Writer);
            } else if constexpr (std::is_same_v<T, RoomEvObjectCreated>) {
                return "object " + std::to_string(e.m_Object.m_ViewId) + " " + e.m_Object.m_TemplateName + " by " +
                       Who(e.m_Object.m_Creator);
            } else if constexpr (std::is_same_v<T, RoomEvCall>) {
                return "call " + std::to_string(e.m_ViewId) + " " + e.m_Method + " by " + Who(e.m_Sender);
            } else if constexpr (std::is_same_v<T, RoomEvLeftRoom>) {
                return "left";
            } else {
                // Kinds without a form of their own still give a line, so an unexpected event
                // breaks a comparison instead of passing unseen.
                return "other";
            }
        },
        event);
}

// A warning holding `part` was logged.
bool Warned(const LogCapture& log, std::string_view part) {
    // Matches a part of the text, so the tests name the reason of a refusal and not the whole
    // message.
    for (const LogEntry& e : log.Entries())
        if (e.m_Level == LogLevel::Warning && e.m_Text.find(part) != std::string::npos) return true;
    return false;
}

// Eight places and one property, which is why the joined lines below begin their properties with
// "b=5;".
RoomOptions Options(bool publishUserIds = true, bool removeCallsOnLeave = false) {
    RoomOptions o;
    o.m_MaxPlayers = 8;
    o.m_PublishUserId = publishUserIds;
    o.m_RemoveBufferedCallsOnLeave = removeCallsOnLeave;
    o.m_CustomProperties = {{"b", "5"}};
    return o;
}

// Buffered by default, so a later entrant gets the call replayed; view 1 is the first object a
// room creates.
RoomOpRpc Call(const std::string& method, RoomRpcTarget target = RoomRpcTarget::AllBufferedViaServer, int view = 1) {
    return RoomOpRpc{view, target, method, EncodeRoomArgs({})};
}

// The replica of user "103" (entry token 7) fed records as (sender, record) and its events as lines.
struct Replica {
    explicit Replica(std::string user = "103", std::uint64_t token = 7) : m_Replica("p1", std::move(user), token) {}
    // Encodes the record before applying it, so each test passes through the stored form as well.
    // The sender is given apart because the record does not name it. Returns itself so that a
    // history can be written as one chain.
    Replica& Add(const std::string& sender, const RoomRecord& record, std::uint32_t seq = 0) {
        m_Replica.Apply(sender, EncodeStoredRecord(seq, record), m_Events);
        return *this;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const RoomEvent& e : m_Events) out.push_back(Line(e));
        // Emptied on each call, so a result holds just what happened since the last one; a call
        // whose result is ignored throws away the events of the setup.
        m_Events.clear();
        return out;
    }
    RoomReplica m_Replica;
    std::vector<RoomEvent> m_Events;
};

TEST(PlatRoomNatsReplica, AnEntrantGetsTheRoomAsItStandsThenTheBufferedLogThenEveryChange) {
    Replica r;
    r.Add("101", RoomRecJoin{"early", 1, ""});  // before the room exists: dropped
    r.Add("101", RoomRecCreate{Options(), "n101", 1, ""})
        .Add("101", RoomOpInstantiate{"Network/NetworkView"})
        .Add("101", Call("Buffered"))
        .Add("101", Call("Unbuffered", RoomRpcTarget::AllViaServer))
        .Add("102", RoomRecJoin{"n102", 2, ""})
        .Add("101", RoomOpSetProperty{"b0", "-7$x"})
        .Add("101", RoomOpSetVisible{false})
        .Add("102", Call("FromTwo"))
        .Add("101", RoomRecLeave{});
    // The replica has already followed all of this, members and master included; it just tells
    // nothing until it meets its own user with its own token.
    EXPECT_TRUE(r.Lines().empty()) << "nothing before the own entry";
    // The leave of 101 passes the room to actor 2, before this replica's own entry.
    EXPECT_EQ(r.m_Replica.MasterActor(), 2);

    // Token 99 is not this replica's 7, so nothing is told, but the entry is real and takes actor
    // number 3.
    r.Add("103", RoomRecJoin{"n103", 99, ""});  // the same user's other session, not this one
    EXPECT_TRUE(r.Lines().empty());
    r.Add("103", RoomRecJoin{"n103", 7, ""});
    // Numbers are not used again, hence actor 4. Property b0 and the hidden state are part of the
    // joined event and are not told as changes. Each sender appears as it was when it wrote: 101
    // keeps its star though it has left, and 102 has none because 101 was still master at that
    // call.
    EXPECT_EQ(r.Lines(), (std::vector<std::string>{"joined A4 M2 [2:102 4:103] {b=5;b0=-7$x;} hidden",
                                                   "object 1 Network/NetworkView by 1:101*", "call 1 Buffered by 1:101*",
                                                   "call 1 FromTwo by 2:102"}))
        << "the earlier session (actor 3) was replaced; the unbuffered call is not replayed";

    r.Add("104", RoomRecJoin{"n104", 5, ""})
        .Add("102", RoomOpSetProperty{"b1", "-9$y"})
        .Add("102", RoomOpSetVisible{true})
        .Add("102", Call("Live", RoomRpcTarget::AllViaServer))
        .Add("102", RoomRecLeave{});
    // Live changes come one by one, unbuffered calls included. When actor 2 leaves, the master
    // becomes 4, this replica's own actor, and not 5.
    EXPECT_EQ(r.Lines(), (std::vector<std::string>{"player+ 5", "prop b1=-9$y by 2:102*", "visible 1 by 2:102*",
                                                   "call 1 Live by 2:102*", "player- 2 M4"}));
    EXPECT_TRUE(r.m_Replica.LocalIsMaster());
}

TEST(PlatRoomNatsReplica, RecordsThatBreakTheRoomsRulesAreDroppedWithALogLine) {
    LogCapture log;
    // The tests below cause warnings on purpose. The setting is static and outlives the test, so
    // it is switched back on at the end.
    Log::SetEchoToStderr(false);
    Replica r;
    r.Add("101", RoomRecCreate{Options(), "n101", 1, ""})
        .Add("101", RoomOpInstantiate{"Network/NetworkView"})
        .Add("102", RoomRecJoin{"n102", 2, ""})
        .Add("103", RoomRecJoin{"n103", 7, ""});
    // Throws away the events of the setup, so that a case which tells anything at all is noticed.
    r.Lines();
    struct Case {
        const char* m_Name;
        std::string m_Sender;
        RoomRecord m_Record;
    };
    // The room holds 101 as master, 102, 103 and object 1. An empty sender stands for the service,
    // which may record members gone but may not write calls; object 9 does not exist.
    const Case cases[] = {
        {"a property from a non-master", "102", RoomOpSetProperty{"b0", "1$forged"}},
        {"a visibility change from a non-master", "102", RoomOpSetVisible{false}},
        {"an object from a non-master", "102", RoomOpInstantiate{"Network/NetworkView"}},
        {"a call from a non-member", "666", Call("Forged")},
        {"a call for an unknown object", "102", Call("Lost", RoomRpcTarget::AllViaServer, 9)},
        {"a direct call in the stream", "102", Call("Direct", RoomRpcTarget::AllDirect)},
        {"a second creation", "101", RoomRecCreate{Options(), "again", 3, ""}},
        {"a leave of a non-member", "666", RoomRecLeave{}},
        {"a member recording another gone", "101", RoomRecGone{{2}}},
        {"the service writing a call", "", Call("Forged")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // Without this the warnings of earlier cases would add up and the count of exactly one
        // would fail.
        log.Clear();
        r.Add(c.m_Sender, c.m_Record);
        EXPECT_TRUE(r.Lines().empty());
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    }
    // Bytes that are no record.
    const std::vector<std::uint8_t> valid = EncodeStoredRecord(3, Call("Note"));
    // Tries each shorter length of a valid record, from no bytes to one byte missing; none may
    // throw out of Apply or tell an event.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        r.m_Replica.Apply("102", std::span(valid.data(), n), r.m_Events);
        EXPECT_TRUE(r.Lines().empty()) << n;
    }
    r.m_Replica.Apply("102", std::vector<std::uint8_t>{42}, r.m_Events);
    EXPECT_TRUE(r.Lines().empty());
    // None of the refused records changed the membership: still 101, 102 and 103.
    EXPECT_EQ(r.m_Replica.Members().size(), 3u);

    // Direct calls: from members only, never the own echo, only direct targets, known objects.
    const RoomRecord direct = Call("Hi", RoomRpcTarget::Others);
    // Direct calls carry the bare record without the operation number that stored records have,
    // hence EncodeRoomRecord here and not EncodeStoredRecord.
    EXPECT_TRUE(r.m_Replica.Direct("102", EncodeRoomRecord(direct)).has_value());
    // This replica is user 103, so a call from 103 is its own echo.
    EXPECT_FALSE(r.m_Replica.Direct("103", EncodeRoomRecord(direct)));
    EXPECT_FALSE(r.m_Replica.Direct("666", EncodeRoomRecord(direct)));
    EXPECT_FALSE(r.m_Replica.Direct("102", EncodeRoomRecord(Call("Via", RoomRpcTarget::AllViaServer))));
    EXPECT_FALSE(r.m_Replica.Direct("102", EncodeRoomRecord(Call("Lost", RoomRpcTarget::Others, 9))));
    EXPECT_FALSE(r.m_Replica.Direct("102", std::vector<std::uint8_t>{7, 1}));
    Log::SetEchoToStderr(true);
}

TEST(PlatRoomNatsReplica, GoneMembersLeaveInTheRecordsOrderAndTheirBufferedCallsGoWhenTheRoomSaysSo) {
    Replica r;
    // The second option makes the room drop the buffered calls of whoever goes.
    r.Add("101", RoomRecCreate{Options(true, true), "n101", 1, ""})
        .Add("101", RoomOpInstantiate{"Network/NetworkView"})
        .Add("102", RoomRecJoin{"n102", 2, ""})
        .Add("101", Call("OfOne"))
        .Add("102", Call("OfTwo"))
        .Add("102", RoomRecGone{{1}})        // a member records nobody gone
        .Add("", RoomRecGone{{1, 77}});
    r.Add("103", RoomRecJoin{"n103", 7, ""});
    // Actor 77 was never a member, and its number does not keep actor 1 from being removed. The
    // object that 101 created stays; just its call is gone, while that of 102 is replayed.
    EXPECT_EQ(r.Lines(), (std::vector<std::string>{"joined A3 M2 [2:102 3:103] {b=5;}", "object 1 Network/NetworkView by 1:101*",
                                                   "call 1 OfTwo by 2:102"}))
        << "the calls of a member who went are dropped in a room that removes them";

    // Recorded gone while alive: the member is out of the room.
    r.Add("", RoomRecGone{{3}});
    // Actor 3 is this replica itself. It tells a single "left" and then ignores the stream, so the
    // call after it gives nothing.
    EXPECT_EQ(r.Lines(), std::vector<std::string>{"left"});
    EXPECT_EQ(r.m_Replica.GetStage(), RoomReplica::Stage::Left);
    r.Add("102", Call("After"));
    EXPECT_TRUE(r.Lines().empty());
}

TEST(PlatRoomNatsReplica, UserIdsOfOthersAreHiddenInARoomThatDoesNotPublishThem) {
    Replica r;
    r.Add("101", RoomRecCreate{Options(false), "n101", 1, ""})
        .Add("101", RoomOpInstantiate{"Network/NetworkView"})
        .Add("101", Call("Hidden"))
        .Add("103", RoomRecJoin{"n103", 7, ""});
    // The own id stays readable as "2:103". For 101 the player list has an empty id after the
    // colon, and its object and call come from "1*".
    EXPECT_EQ(r.Lines(), (std::vector<std::string>{"joined A2 M1 [1: 2:103] {b=5;}", "object 1 Network/NetworkView by 1*",
                                                   "call 1 Hidden by 1*"}));
}

TEST(PlatRoomNatsReplica, EveryRecordKindRoundTripsAndCutShortBytesAreRefused) {
    RoomOptions o = Options(false, true);
    o.m_EmptyRoomTtlMs = 60000;
    // One record of each kind, with values that a careless encoding would spoil: a token that
    // needs all 64 bits, a negative actor number and nested lists.
    const std::vector<RoomRecord> records{RoomRecCreate{o, "Rook#3#120#40", 0xFEDCBA9876543210ull, "l1nk"},
                                          RoomRecJoin{"n", 1, "l2"},
                                          RoomRecLeave{},
                                          RoomRecGone{{1, -2, 3}},
                                          RoomOpSetProperty{"b0", "x"},
                                          RoomOpSetVisible{false},
                                          RoomOpInstantiate{"Network/NetworkView"},
                                          Call("Note", RoomRpcTarget::AllViaServer, 3),
                                          RoomOpSetSeats{{"101", "102"}}};
    for (const RoomRecord& rec : records) {
        const std::vector<std::uint8_t> bytes = EncodeRoomRecord(rec);
        const RoomRecord back = DecodeRoomRecord(bytes);
        EXPECT_EQ(back.index(), rec.index());
        // Comparing the bytes of a second encoding covers each field that is written, without
        // naming any of them.
        EXPECT_EQ(EncodeRoomRecord(back), bytes);
        // Each proper prefix has to be refused, so a new field at the end of a record cannot be
        // made optional without breaking this check.
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_THROW(DecodeRoomRecord(std::span(bytes.data(), n)), RoomWireError) << rec.index() << " " << n;
    }
    // The encoder itself refuses a list of 257 members, so such a record cannot reach the stream.
    EXPECT_THROW(EncodeRoomRecord(RoomRecGone{std::vector<std::int32_t>(257, 1)}), RoomWireError);
    // 300 does not fit into one byte, so a number cut to a byte would show up here.
    const StoredRoomRecord stored = DecodeStoredRecord(EncodeStoredRecord(300, RoomRecLeave{}));
    EXPECT_EQ(stored.m_Seq, 300u);
    EXPECT_TRUE(std::holds_alternative<RoomRecLeave>(stored.m_Record));
}

TEST(PlatRoomNatsReplica, EntriesNeedAnOpenRoomWithSpaceAndOnceStartedASeat) {
    LogCapture log;
    Log::SetEchoToStderr(false);
    RoomOptions o = Options();
    o.m_MaxPlayers = 3;
    // This replica is user 104 with token 4, the one who enters after the start.
    Replica r("104", 4);
    r.Add("101", RoomRecCreate{o, "n101", 1, ""}).Add("101", RoomOpInstantiate{"Network/NetworkView"}).Add("102", RoomRecJoin{"n102", 2, ""});
    EXPECT_FALSE(r.m_Replica.StartSeats());
    // The master's start fixes the seats: 101, 102 and a bot; an earlier start by another is no start.
    r.Add("102", RoomOpRpc{1, RoomRpcTarget::AllBufferedViaServer, kRoomStartCall,
                           EncodeRoomArgs({RoomArg{7.0}, RoomArg{std::vector<std::string>{"666"}}, RoomArg{std::vector<std::string>{}}})});
    // 102 is not the master, so its start, which names just 666, fixes no seats.
    EXPECT_FALSE(r.m_Replica.StartSeats());
    r.Add("101", RoomOpRpc{1, RoomRpcTarget::AllBufferedViaServer, kRoomStartCall,
                           EncodeRoomArgs({RoomArg{7.0}, RoomArg{std::vector<std::string>{"101", "102", "104", "-5"}},
                                           RoomArg{std::vector<std::string>{"a", "b", "c", "d"}}})});
    ASSERT_TRUE(r.m_Replica.StartSeats());
    // The bot's "-5" counts as a seat too.
    EXPECT_EQ(r.m_Replica.StartSeats()->size(), 4u);
    r.Add("103", RoomRecJoin{"n103", 3, ""});
    // Two of three places are taken, so it is the missing seat and not a lack of space that keeps
    // 103 out.
    EXPECT_EQ(r.m_Replica.Members().size(), 2u) << "103 has no seat of the started match";
    EXPECT_TRUE(Warned(log, "the match has started without this user"));
    r.Add("104", RoomRecJoin{"n104", 4, ""});
    EXPECT_EQ(r.m_Replica.Members().size(), 3u);
    // The refused entry of 103 used up no actor number, so 104 becomes actor 3.
    EXPECT_EQ(r.m_Replica.LocalActor(), 3);
    // The room is now full with three members. 102 already is one of them, so its new session
    // takes the old one's place instead of needing a fourth.
    r.Add("102", RoomRecJoin{"again", 9, ""});
    EXPECT_EQ(r.m_Replica.Members().size(), 3u) << "a member's new session replaces its old one in a full room";
    r.Lines();

    // The master may name the seats itself (the humans of its start); a guest may not, and the
    // later naming holds.
    Replica named("102", 2);
    named.Add("101", RoomRecCreate{Options(), "n101", 1, ""}).Add("102", RoomRecJoin{"n102", 2, ""});
    named.Add("102", RoomOpSetSeats{{"102"}});
    EXPECT_FALSE(named.m_Replica.StartSeats());
    EXPECT_TRUE(Warned(log, "only the master limits the room to its seats"));
    // The first list has a seat for 103, the second has not; the second replaces the first, so 103
    // is refused although the room has eight places.
    named.Add("101", RoomOpSetSeats{{"101", "102", "103"}}).Add("101", RoomOpSetSeats{{"101", "102"}});
    named.Add("103", RoomRecJoin{"n103", 3, ""});
    EXPECT_EQ(named.m_Replica.Members().size(), 2u);
    EXPECT_EQ(named.m_Replica.StartSeats(), (std::vector<std::string>{"101", "102"}));

    Replica closed;
    RoomOptions shut = Options();
    shut.m_IsOpen = false;
    closed.Add("101", RoomRecCreate{shut, "n101", 1, ""}).Add("103", RoomRecJoin{"n103", 7, ""});
    // Just the creator is in: being closed stops entries, not the creation itself.
    EXPECT_EQ(closed.m_Replica.Members().size(), 1u);
    EXPECT_TRUE(Warned(log, "the room is closed"));
    Log::SetEchoToStderr(true);
}

TEST(PlatRoomNatsReplica, ARoomHoldsBoundedPropertiesObjectsAndHistorySoEveryJoinedEventEncodes) {
    LogCapture log;
    Log::SetEchoToStderr(false);
    Replica r;
    r.Add("101", RoomRecCreate{Options(), "n101", 1, ""}).Add("101", RoomOpInstantiate{"Network/NetworkView"});
    // Two values of 600,000 bytes would make a joined-room event beyond any message.
    r.Add("101", RoomOpSetProperty{"big", std::string(600000, 'x')});
    EXPECT_TRUE(Warned(log, "the room's properties are full"));
    // The room already holds "b", so the limit less one of these fit and the last six are refused.
    for (std::size_t i = 0; i < RoomLimits::kMaxProperties + 5; ++i) r.Add("101", RoomOpSetProperty{std::string("k") + std::to_string(i), "v"});
    EXPECT_EQ(r.m_Replica.Options().m_CustomProperties.size(), RoomLimits::kMaxProperties);
    // Object 1 exists already, so here too the last six are refused.
    for (std::size_t i = 0; i < RoomLimits::kMaxObjects + 5; ++i) r.Add("101", RoomOpInstantiate{"Network/NetworkView"});
    EXPECT_EQ(r.m_Replica.ViewIds().size(), RoomLimits::kMaxObjects);
    r.Add("103", RoomRecJoin{"n103", 7, ""});
    std::vector<std::string> lines = r.Lines();
    ASSERT_FALSE(lines.empty());
    // A room filled to its limits can still be entered, and the joined event comes first.
    EXPECT_EQ(lines[0].rfind("joined A2", 0), 0u);
    for (const RoomEvent& e : r.m_Events) EXPECT_NO_THROW(EncodeRoomEvent(e));

    // The history: calls stop when its bytes are used up; entries and leaves still count.
    Replica h;
    h.Add("101", RoomRecCreate{Options(), "n101", 1, ""}).Add("101", RoomOpInstantiate{"Network/NetworkView"});
    const RoomOpRpc big{1, RoomRpcTarget::AllBufferedViaServer, "Note", EncodeRoomArgs({RoomArg{std::string(7000, 'x')}})};
    // The most calls of this size that could fit if the history held nothing else; the ten extra
    // ones in the loop make sure that the limit is reached.
    const std::int64_t fits = RoomLimits::kMaxStoredBytes / static_cast<std::int64_t>(EncodeStoredRecord(1, big).size());
    for (std::int64_t i = 0; i < fits + 10; ++i) h.Add("101", big, static_cast<std::uint32_t>(i + 1));
    EXPECT_LE(h.m_Replica.StoredBytes(), RoomLimits::kMaxStoredBytes);
    EXPECT_TRUE(Warned(log, "the room's history is full"));
    h.Add("102", RoomRecJoin{"n102", 2, ""});
    // An entry is accepted although the history has no space for calls; otherwise nobody could
    // join a room with a long match behind it.
    EXPECT_EQ(h.m_Replica.Members().size(), 2u);
    // A refused call does not move the sender's last number: 101 sent operations up to fits + 10,
    // but its record stops at the last one that was kept.
    EXPECT_LT(h.m_Replica.Members()[0].m_LastSeq, static_cast<std::uint32_t>(fits + 10));
    Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace plat
