// The wire format and the client side's handling of what arrives: every message kind round-trips
// and every cut-short message is refused; bad events and calls are dropped with a log line, never
// crash; sends are checked against the method's signature; the "[Roomnet]: ..." lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Log.h"
#include "platform/room/RoomCallbackLog.h"
#include "platform/room/RoomClient.h"
#include "platform/room/RoomWire.h"
#include "platform/room/tests/RoomTestKit.h"

namespace roomtest {
namespace {

// One value for each of the seven argument types, in the order the probe's "Mix" method takes
// them: double, strings, bytes, string, int16, int32, float. The signature test sends this same
// list to "Mix", and the round-trip test reads element 0 as a double, so reordering the list
// breaks both. The values sit at awkward spots: negative zero, an empty string, a string with a
// zero byte inside, and 70000 bytes, which is more than a 16-bit length could describe.
RoomArgs EdgeArgs() {
    return {RoomArg{-0.0},
            RoomArg{std::vector<std::string>{"", "Rook#3#120#40", std::string("a\0b", 3), "\xe4\xb8\xad"}},
            RoomArg{std::vector<std::uint8_t>(70000, 0xAB)},
            RoomArg{std::string(300, 'x')},
            RoomArg{std::numeric_limits<std::int16_t>::min()},
            RoomArg{std::numeric_limits<std::int32_t>::max()},
            RoomArg{std::numeric_limits<float>::max()}};
}

TEST(PlatRoomWire, ArgumentsOfEveryTypeRoundTripAndCutShortBytesAreRefused) {
    const RoomArgs args = EdgeArgs();
    const std::vector<std::uint8_t> bytes = EncodeRoomArgs(args);
    const RoomArgs back = DecodeRoomArgs(bytes);
    ASSERT_EQ(back, args);
    // The equality check above can't see a lost sign, because -0.0 == 0.0 is true for doubles. The
    // sign bit has to be looked at separately.
    EXPECT_TRUE(std::signbit(std::get<double>(back[0])));
    EXPECT_TRUE(DecodeRoomArgs(EncodeRoomArgs({})).empty());

    const RoomArgs small{RoomArg{1.5}, RoomArg{std::vector<std::string>{"ab"}}, RoomArg{std::int16_t{7}}};
    const std::vector<std::uint8_t> s = EncodeRoomArgs(small);
    // Starts at n = 0 because no bytes at all is also an error: the empty argument list checked
    // above still encodes to at least one byte. The short argument list keeps this loop cheap,
    // since it decodes once per prefix length.
    for (std::size_t n = 0; n < s.size(); ++n)
        EXPECT_THROW(DecodeRoomArgs(std::span(s.data(), n)), RoomWireError) << n;
    std::vector<std::uint8_t> longer = s;
    // The decoder must use up its input exactly. One extra byte after a valid list is refused,
    // just as one missing byte is.
    longer.push_back(0);
    EXPECT_THROW(DecodeRoomArgs(longer), RoomWireError);
    EXPECT_THROW(DecodeRoomArgs(std::vector<std::uint8_t>{1, 9}), RoomWireError) << "unknown tag";
    // A count that promises more than the bytes hold is refused before anything is allocated.
    EXPECT_THROW(DecodeRoomArgs(std::vector<std::uint8_t>{1, 2, 0xFF, 0xFF}), RoomWireError);
    EXPECT_THROW(DecodeRoomArgs(std::vector<std::uint8_t>{1, 3, 0xFF, 0xFF, 0xFF, 0x7F}), RoomWireError);
    // 65536 strings is one more than the 16-bit maximum of 65535. Cut down to 16 bits the count
    // would become 0, so the encoder has to throw instead of writing it.
    EXPECT_THROW(EncodeRoomArgs({RoomArg{std::vector<std::string>(65536)}}), RoomWireError);
}

// Keeps one sample message per kind for both directions of the wire. Someone who adds a kind to
// either variant has to add a sample here as well, with fields that aren't just defaults where
// possible, so that cutting the bytes at each position passes through real content.
TEST(PlatRoomWire, EveryOperationAndEventRoundTripsAndEveryPrefixIsRefused) {
    RoomOptions options = Seats(8);
    options.m_IsVisible = false;
    options.m_EmptyRoomTtlMs = 60000;
    options.m_CustomProperties = {{"b", "5"}, {"b0", "-7$Bot#1#2#0"}};
    const RoomSender sender{3, "102", true};
    const std::vector<RoomOp> ops{
        RoomOpConnect{"101", "Rook#3#120#40", "0.0.17"},
        RoomOpDisconnect{},
        RoomOpJoinLobby{},
        RoomOpCreateRoom{"f12", options},
        RoomOpJoinRoom{"p9"},
        RoomOpJoinRandom{},
        RoomOpLeaveRoom{true},
        RoomOpSetProperty{"b1", "x"},
        RoomOpSetVisible{false},
        RoomOpInstantiate{"Network/NetworkView"},
        RoomOpRpc{1, RoomRpcTarget::Others, "RPC_SyncTime", EncodeRoomArgs({RoomArg{12.5f}})},
        RoomOpSetSeats{{"101", "102"}},
    };
    const std::vector<RoomEvent> events{
        RoomEvConnected{},
        RoomEvConnectedToMaster{},
        RoomEvDisconnected{RoomDisconnectCause::ConnectionLost},
        RoomEvJoinedLobby{},
        RoomEvLeftLobby{},
        RoomEvCreatedRoom{},
        RoomEvOpFailed{RoomFailedOp::JoinRandom, 32760, "No match found"},
        RoomEvJoinedRoom{"p9", 8, true, false, {{"b", "4"}}, {{1, "101", "a", false, false}, {3, "102", "b", false, false}}, 1, 3},
        RoomEvLeftRoom{},
        RoomEvPlayerJoined{{4, "103", "c", false, false}},
        RoomEvPlayerLeft{1, 3},
        RoomEvPropertyChanged{"b0", "v", sender},
        RoomEvVisibilityChanged{false, sender},
        RoomEvObjectCreated{RoomObject{1, "Network/NetworkView", sender}},
        RoomEvCall{1, RoomRpcTarget::AllBufferedViaServer, "RPC_GameInput",
                   EncodeRoomArgs({RoomArg{std::vector<std::uint8_t>{2, 1, 0, 0, 0, 0}}}), sender},
        RoomEvServiceFault{RoomServiceFault::CallNotStored, "room service: \"RPC_GameInput\" was not stored"},
    };
    // Ties the samples to the variants: 12 operations and 16 events at present. A new alternative
    // changes variant_size_v and fails here until it has a sample. Only the number is compared, so
    // keep one sample of each kind and no duplicates.
    ASSERT_EQ(ops.size(), std::variant_size_v<RoomOp>);
    ASSERT_EQ(events.size(), std::variant_size_v<RoomEvent>);
    auto check = [](const auto& messages, auto encode, auto decode) {
        for (const auto& m : messages) {
            const std::vector<std::uint8_t> bytes = encode(m);
            // Compares bytes with bytes after a decode and a second encode, so the message structs
            // need no equality operator and the same lambda serves both variants.
            EXPECT_EQ(encode(decode(bytes)), bytes) << "kind " << m.index();
            for (std::size_t n = 0; n < bytes.size(); ++n)
                EXPECT_THROW(decode(std::span(bytes.data(), n)), RoomWireError) << "kind " << m.index() << " cut at " << n;
        }
    };
    check(ops, EncodeRoomOp, DecodeRoomOp);
    check(events, EncodeRoomEvent, DecodeRoomEvent);
    EXPECT_THROW(DecodeRoomOp(std::vector<std::uint8_t>{200}), RoomWireError);
    EXPECT_THROW(DecodeRoomEvent(std::vector<std::uint8_t>{6, 7, 0, 0, 0}), RoomWireError) << "unknown operation";
}

// A client whose service is played by the test: it pushes events and reads the operations sent.
class ScriptedService final : public RoomClient {
public:
    // Push goes through the real encoder, so a scripted event takes the same decoding path as one
    // from a service. PushBytes skips the encoder, which is how input that no encoder would write
    // gets in. The tests call Pump afterwards to have the client handle what was pushed.
    ScriptedService() : RoomClient(RoomClientSettings{}) {}
    void Push(const RoomEvent& e) { ReceiveFromService(EncodeRoomEvent(e)); }
    void PushBytes(std::vector<std::uint8_t> bytes) { ReceiveFromService(std::move(bytes)); }
    // Operations in the order the client sent them, already decoded; a malformed one would throw
    // RoomWireError at the moment of sending. The fixture's own connecting and joining goes
    // through here too, so a test that counts operations clears it first.
    std::vector<RoomOp> m_Sent;

private:
    // Opening succeeds at once but reports nothing by itself. The client learns that it is
    // connected only from the RoomEvConnected and RoomEvConnectedToMaster that the test pushes.
    bool OnlineOpen() override { return true; }
    void OnlineSend(std::vector<std::uint8_t> op) override { m_Sent.push_back(DecodeRoomOp(op)); }
    void OnlineClose() override {}
    // Milliseconds, while ServerTime() gives seconds: 1234 here is expected back as 1.234.
    std::optional<std::uint32_t> OnlineServerTimeMs() const override { return 1234; }
};

// Leaves the client in room "p1" as player 2 (user 101), with player 1 (user 100) as master and
// owner of object 1. Being a guest matters: the send test relies on the master's operations being
// refused. m_Probe holds on to m_Service, so it must stay declared after it; both exist before the
// constructor body runs, so the probe also sees the events pushed there.
struct PlatRoomClient : testing::Test {
    PlatRoomClient() {
        Log::SetEchoToStderr(false);
        m_Service.SetAuthUserId("101");
        m_Service.Connect();
        m_Service.Push(RoomEvConnected{});
        m_Service.Push(RoomEvConnectedToMaster{});
        m_Service.Pump();
        // The connection events are pumped before this call, so the client has handled them by the
        // time it asks to join. The RoomEvJoinedRoom pushed next is the answer to this request.
        m_Service.JoinRoom("p1");
        m_Service.Push(RoomEvJoinedRoom{"p1", 4, true, true, {}, {{1, "100", "a", false, false}, {2, "101", "b", false, false}}, 1, 2});
        m_Service.Push(RoomEvObjectCreated{RoomObject{1, "Network/NetworkView", {1, "100", true}}});
        m_Service.Pump();
    }
    ~PlatRoomClient() override { Log::SetEchoToStderr(true); }
    // A call as it would come from the master on object 1. Neither the method name nor the
    // arguments are checked here, so a test can build calls that a client's own Rpc would refuse
    // to send.
    RoomEvCall Call(const std::string& method, const RoomArgs& args) {
        return RoomEvCall{1, RoomRpcTarget::AllViaServer, method, EncodeRoomArgs(args), RoomSender{1, "100", true}};
    }
    LogCapture m_Log;
    ScriptedService m_Service;
    RoomProbe m_Probe{m_Service};
};

TEST_F(PlatRoomClient, BadEventsAndCallsAreDroppedWithALogLineAndDeliveryGoesOn) {
    ASSERT_TRUE(m_Service.InRoom());
    ASSERT_TRUE(m_Probe.Has("object 1 Network/NetworkView by 1"));
    // Runs for each "Note" that passes the signature check, so reading argument 0 as a string is
    // expected to work. If a call with an int32 got this far, std::get would throw and the log
    // line would have level Exception, not Error; the level in each case below tells the two
    // apart.
    m_Probe.m_OnNote = [](const RoomRpcCall& c) {
        if (std::get<std::string>(c.m_Args[0]) == "throw") throw std::runtime_error("handler failed");
    };
    struct Case {
        const char* m_What;
        std::vector<std::uint8_t> m_Bytes;
        LogLevel m_Level;
    };
    // A valid event less its last byte, so the failure comes at the very end of decoding, unlike
    // the garbage case.
    std::vector<std::uint8_t> cut = EncodeRoomEvent(Call("Note", {RoomArg{std::string("cut")}}));
    cut.pop_back();
    const Case cases[] = {
        {"garbage", {0xEE, 0x01}, LogLevel::Error},
        {"cut short", cut, LogLevel::Error},
        {"wrong argument types", EncodeRoomEvent(Call("Note", {RoomArg{std::int32_t{5}}})), LogLevel::Error},
        {"too many arguments", EncodeRoomEvent(Call("Note", {RoomArg{std::string("a")}, RoomArg{1.0}})), LogLevel::Error},
        {"arguments that do not decode", EncodeRoomEvent(RoomEvCall{1, RoomRpcTarget::AllViaServer, "Note", {1, 4, 9}, {}}),
         LogLevel::Error},
        {"unknown method", EncodeRoomEvent(Call("RPC_Nothing", {})), LogLevel::Error},
        {"unknown object", EncodeRoomEvent(RoomEvCall{8, RoomRpcTarget::AllViaServer, "Note", EncodeRoomArgs({RoomArg{std::string("x")}}), {}}),
         LogLevel::Error},
        {"a throwing handler", EncodeRoomEvent(Call("Note", {RoomArg{std::string("throw")}})), LogLevel::Exception},
    };
    // Each bad event is followed by a good call in the same Pump. One log line of the expected
    // level and a delivered "next" show that the failure cost only the bad event and that the rest
    // of the queue was still handled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_What);
        m_Log.Clear();
        m_Service.PushBytes(c.m_Bytes);
        m_Service.Push(Call("Note", {RoomArg{std::string("next")}}));
        m_Service.Pump();
        EXPECT_EQ(m_Log.Count(c.m_Level), 1);
        EXPECT_EQ(m_Probe.Notes().back(), "next");
    }
    EXPECT_TRUE(m_Service.InRoom());
}

// Two kinds of refusal are told apart: a call that doesn't fit its method or object logs an error,
// while an operation kept for the master just returns false. Either way nothing may reach
// OnlineSend.
TEST_F(PlatRoomClient, SendsAreCheckedAgainstTheSignatureAndTheMastersRights) {
    m_Service.m_Sent.clear();
    EXPECT_FALSE(m_Service.Rpc(1, "Note", RoomRpcTarget::AllViaServer, {RoomArg{std::int16_t{1}}}));
    EXPECT_FALSE(m_Service.Rpc(1, "Note", RoomRpcTarget::AllViaServer, {}));
    EXPECT_FALSE(m_Service.Rpc(1, "RPC_Nothing", RoomRpcTarget::AllViaServer, {}));
    EXPECT_FALSE(m_Service.Rpc(2, "Note", RoomRpcTarget::AllViaServer, {RoomArg{std::string("x")}}));
    // The seven types match the signature of "Mix", so the signature check passes and the refusal
    // comes from the encoder: 70000 strings exceed the 65535 limit. Rpc has to turn that
    // RoomWireError into false and not let it escape to the caller.
    EXPECT_FALSE(m_Service.Rpc(1, "Mix", RoomRpcTarget::AllViaServer,
                               {RoomArg{1.0}, RoomArg{std::vector<std::string>(70000)}, RoomArg{std::vector<std::uint8_t>{}},
                                RoomArg{std::string()}, RoomArg{std::int16_t{0}}, RoomArg{0}, RoomArg{0.0f}}))
        << "too long to encode";
    EXPECT_FALSE(m_Service.SetCurrentRoomProperty("b0", "x")) << "not the master";
    EXPECT_FALSE(m_Service.SetCurrentRoomVisible(false));
    EXPECT_FALSE(m_Service.InstantiateRoomObject("Network/NetworkView"));
    EXPECT_TRUE(m_Service.m_Sent.empty());
    // One line for each of the five refused Rpc calls: wrong type, missing argument, unknown
    // method, unknown object, too long. The three master-only refusals add none, and the fixture's
    // set-up must not log an error either, because it is counted too.
    EXPECT_EQ(m_Log.Count(LogLevel::Error), 5);

    ASSERT_TRUE(m_Service.Rpc(1, "Mix", RoomRpcTarget::AllBufferedViaServer, EdgeArgs()));
    ASSERT_EQ(m_Service.m_Sent.size(), 1u);
    const auto& rpc = std::get<RoomOpRpc>(m_Service.m_Sent[0]);
    EXPECT_EQ(rpc.m_Method, "Mix");
    EXPECT_EQ(DecodeRoomArgs(rpc.m_Args), EdgeArgs());
    EXPECT_DOUBLE_EQ(m_Service.ServerTime(), 1.234);
}

// The expected lines are compared character by character. Note that the OnDisconnected line has no
// space after "[Roomnet]:" while the others do; tidying either side alone makes this test fail.
TEST(PlatRoomCallbackLog, EveryCallbackLogsItsRoomnetLine) {
    Log::SetEchoToStderr(false);
    LoggingRoomCallbacks logger;
    struct Case {
        std::function<void()> m_Call;
        const char* m_Line;
    };
    const Case cases[] = {
        {[&] { logger.OnConnected(); }, "[Roomnet]: OnConnected() was called!"},
        {[&] { logger.OnConnectedToMaster(); }, "[Roomnet]: OnConnectedToMaster() was called!"},
        {[&] { logger.OnDisconnected(RoomDisconnectCause::ConnectionLost); },
         "[Roomnet]:OnDisconnected() was called with reason: ConnectionLost"},
        {[&] { logger.OnJoinedLobby(); }, "[Roomnet]: OnJoinedLobby() was called!"},
        {[&] { logger.OnLeftLobby(); }, "[Roomnet]: OnLeftLobby() was called!"},
        {[&] { logger.OnLobbyStatisticsUpdate(); }, "[Roomnet]: OnLobbyStatisticsUpdate() was called!"},
        {[&] { logger.OnCreatedRoom(); }, "[Roomnet]: OnCreatedRoom() was called!"},
        {[&] { logger.OnCreateRoomFailed(32766, "taken"); },
         "[Roomnet]: OnCreateRoomFailed() was called! Code: 32766, Msg: taken"},
        {[&] { logger.OnJoinedRoom(); }, "[Roomnet]: OnJoinedRoom() was called!"},
        {[&] { logger.OnJoinRoomFailed(32758, "gone"); }, "[Roomnet]: OnJoinRoomFailed() was called! Code: 32758, Msg: gone"},
        {[&] { logger.OnJoinRandomFailed(32760, "No match found"); },
         "[Roomnet]: OnJoinRandomFailed() was called! Code: 32760, Msg: No match found"},
        {[&] { logger.OnLeftRoom(); }, "[Roomnet]: OnLeftRoom() was called!"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so the entry count covers this one callback only and a
        // callback that logs twice is noticed.
        LogCapture log;
        c.m_Call();
        ASSERT_EQ(log.Entries().size(), 1u) << c.m_Line;
        EXPECT_EQ(log.Entries()[0].m_Text, c.m_Line);
        EXPECT_EQ(log.Entries()[0].m_Level, LogLevel::Info);
    }

    // It passes every callback on.
    ScriptedService service;
    RoomProbe probe(service);
    // The probe is called directly by the logger here; the service is never connected and only
    // gives the probe something to attach to. The object's sender is left at its default, which is
    // why the probe writes "by 0".
    logger.SetNext(&probe);
    logger.OnJoinRandomFailed(32760, "No match found");
    logger.OnRoomObjectCreated(RoomObject{3, "T", {}});
    EXPECT_EQ(probe.Lines(), (std::vector<std::string>{"random-failed 32760", "object 3 T by 0"}));
    Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace roomtest
