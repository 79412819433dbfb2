// Fuzz target: the client's handling of the service's events: event bytes in any order and
// state (connected or not, entering or in a room), delivered by Pump to callbacks that build
// room objects and register methods of several signatures; the client's own calls, whose
// arguments are matched against those signatures when sent and when they come back.
#include <cstddef>
#include <cstdint>

#include "platform/core/Log.h"
#include "platform/room/RoomClient.h"
#include "tools/fuzz/room/RoomFuzz.h"

using namespace plat;

namespace {
// Paired by index with kMethods: "A" takes nothing, "B" one string, "C" seven arguments. Keep the
// two arrays the same length, since the registering loop and the modulo in the Rpc case both count
// on three.
const RoomArgTypes kSignatures[] = {
    {},
    {RoomArgType::String},
    {RoomArgType::Double, RoomArgType::StringArray, RoomArgType::ByteArray, RoomArgType::String, RoomArgType::Short,
     RoomArgType::Int, RoomArgType::Float},
};
const char* const kMethods[] = {"A", "B", "C"};

// Stands in for the connection: opening succeeds at once, closing does nothing, and events come
// only from Feed.
class Client final : public RoomClient {
public:
    Client() : RoomClient({}) {}
    void Feed(std::span<const std::uint8_t> bytes) { ReceiveFromService(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); }
    void Lose() { ConnectionLost(); }

private:
    bool OnlineOpen() override { return true; }
    // The decoded operation is discarded; only a throw from the decoder shows that the client
    // wrote something unreadable.
    void OnlineSend(std::vector<std::uint8_t> op) override { DecodeRoomOp(op); }  // whatever it sends decodes
    void OnlineClose() override {}
    // A constant instead of a clock, so that the same input sees the same server time on every
    // run.
    std::optional<std::uint32_t> OnlineServerTimeMs() const override { return 1000; }
};

class Callbacks final : public RoomCallbacks {
public:
    explicit Callbacks(Client& c) : m_Client(c) {}
    void OnRoomObjectCreated(const RoomObject& o) override {
        // Methods are registered under the view id of the new object, so a call event finds them
        // only after its object's creation has been delivered.
        for (int i = 0; i < 3; ++i)
            m_Client.RegisterRpc(o.m_ViewId, kMethods[i], kSignatures[i], [](const RoomRpcCall& call) {
                for (const RoomArg& a : call.m_Args) (void)TypeOf(a);
            });
    }

private:
    Client& m_Client;
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    const RoomSender s{1, "101", true};
    // The order matters: object 1 is created before the calls to it. The "B" call carries the
    // string its signature wants, while "C" gets one double where seven arguments are registered,
    // so the seed holds both a match and a mismatch.
    roomfuzz::Seed()
        .Add(0, EncodeRoomEvent(RoomEvConnected{}))
        .Add(0, EncodeRoomEvent(RoomEvConnectedToMaster{}))
        .Add(1, std::string("p1"))
        .Add(0, EncodeRoomEvent(RoomEvJoinedRoom{"p1", 4, true, true, {}, {{1, "101", "a", false, false}}, 1, 1}))
        .Add(0, EncodeRoomEvent(RoomEvObjectCreated{RoomObject{1, "Network/NetworkView", s}}))
        .Add(0, EncodeRoomEvent(RoomEvCall{1, RoomRpcTarget::AllViaServer, "B", EncodeRoomArgs({RoomArg{std::string("x")}}), s}))
        .Add(0, EncodeRoomEvent(RoomEvCall{1, RoomRpcTarget::AllViaServer, "C", EncodeRoomArgs({RoomArg{1.0}}), s}))
        .Add(2, EncodeRoomArgs({RoomArg{std::string("y")}}))
        .Add(0, EncodeRoomEvent(RoomEvPlayerLeft{1, 0}))
        .Add(3, std::string())
        .Write("session");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Client client;
    Callbacks callbacks(client);
    client.SetCallbacks(&callbacks);
    // The same user id as the player and the sender in the seed's events.
    client.SetAuthUserId("101");
    client.Connect();
    roomfuzz::Chunks chunks(data, size);
    for (roomfuzz::Chunk c; chunks.Next(c);) {
        switch (c.m_Kind % 6) {
            case 0: client.Feed(c.m_Bytes); break;
            case 1: client.JoinRoom(roomfuzz::Text(c.m_Bytes)); break;
            case 2:
                try {
                    const RoomArgs args = DecodeRoomArgs(c.m_Bytes);
                    // The length picks both method and target: 7 bytes give "B" (7 % 3 = 1) and
                    // target 3 (7 % 4). View id 1 is the seed's object. Bytes that don't decode
                    // throw before the call and are skipped.
                    client.Rpc(1, kMethods[c.m_Bytes.size() % 3], static_cast<RoomRpcTarget>(c.m_Bytes.size() % 4), args);
                } catch (const RoomWireError&) {
                }
                break;
            case 3: client.Lose(); break;
            case 4: client.SetCurrentRoomProperty(roomfuzz::Text(c.m_Bytes), "v"); break;
            default: client.LeaveRoom(false);
        }
        // Pumping after each chunk lets its events reach the callbacks before the next chunk acts
        // on the client.
        client.Pump();
    }
    return 0;
}
