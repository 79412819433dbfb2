// Fuzz target: the room wire, as the client reads the service's events and the hub reads the
// client's operations, and remote-call arguments. Malformed bytes end in RoomWireError; whatever
// decodes encodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/room/RoomWire.h"
#include "tools/fuzz/room/RoomFuzz.h"

using namespace plat;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const RoomSender s{2, "102", true};
    RoomOptions o;
    o.m_MaxPlayers = 8;
    o.m_CustomProperties = {{"b", "4"}};
    const std::vector<std::uint8_t> args =
        EncodeRoomArgs({RoomArg{1.5}, RoomArg{std::vector<std::string>{"101", "-5"}}, RoomArg{std::vector<std::uint8_t>{1, 2}},
                        RoomArg{std::string("x")}, RoomArg{std::int16_t{3}}, RoomArg{std::int32_t{-4}}, RoomArg{2.5f}});
    roomfuzz::Seed().Add(0, EncodeRoomOp(RoomOpCreateRoom{"p1", o})).Add(1, EncodeRoomOp(RoomOpRpc{1, RoomRpcTarget::Others, "Mix", args})).Write("ops");
    roomfuzz::Seed()
        .Add(2, EncodeRoomEvent(RoomEvJoinedRoom{"p9", 8, true, false, {{"b", "4"}}, {{1, "101", "a", false, false}}, 1, 1}))
        .Add(2, EncodeRoomEvent(RoomEvCall{1, RoomRpcTarget::AllViaServer, "Mix", args, s}))
        .Add(2, EncodeRoomEvent(RoomEvServiceFault{RoomServiceFault::QueueFull, "full"}))
        .Add(3, args)
        .Write("events");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    roomfuzz::Chunks chunks(data, size);
    for (roomfuzz::Chunk c; chunks.Next(c);) {
        try {
            switch (c.m_Kind % 4) {
                case 0:
                case 1: {
                    const RoomOp op = DecodeRoomOp(c.m_Bytes);
                    const std::vector<std::uint8_t> again = EncodeRoomOp(op);
                    // Properties of a room to create keep the last value of a key written twice.
                    if (!std::equal(again.begin(), again.end(), c.m_Bytes.begin(), c.m_Bytes.end()) &&
                        EncodeRoomOp(DecodeRoomOp(again)) != again)
                        __builtin_trap();
                    break;
                }
                case 2: {
                    const RoomEvent e = DecodeRoomEvent(c.m_Bytes);
                    const std::vector<std::uint8_t> again = EncodeRoomEvent(e);
                    if (!std::equal(again.begin(), again.end(), c.m_Bytes.begin(), c.m_Bytes.end())) {
                        // A property map keeps its last value of a key written twice: the one
                        // re-encoding that may differ. It must decode to the same then.
                        if (EncodeRoomEvent(DecodeRoomEvent(again)) != again) __builtin_trap();
                    }
                    break;
                }
                default: {
                    const RoomArgs args = DecodeRoomArgs(c.m_Bytes);
                    const std::vector<std::uint8_t> again = EncodeRoomArgs(args);
                    if (!std::equal(again.begin(), again.end(), c.m_Bytes.begin(), c.m_Bytes.end())) __builtin_trap();
                }
            }
        } catch (const RoomWireError&) {
        }
    }
    return 0;
}
