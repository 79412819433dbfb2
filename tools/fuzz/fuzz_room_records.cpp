// Fuzz target: a room's records as the members and the authority rebuild the room from them.
// Chunks of stored records are fed in order to a member's replica and to the authority's
// (sender chosen by the chunk's kind: the service, four members, a stranger), and as relayed
// direct calls. A record that breaks the rules is dropped; every event the replica gives encodes
// (a joined room's first event included); the replicas agree on the members.
#include <cstddef>
#include <cstdint>

#include "platform/core/Log.h"
#include "platform/room/nats/RoomRecords.h"
#include "platform/room/nats/RoomReplica.h"
#include "tools/fuzz/room/RoomFuzz.h"

using namespace plat;

namespace {
const char* const kSenders[] = {"", "101", "102", "103", "104", "666"};

RoomOpRpc Call(const char* method, RoomRpcTarget t, RoomArgs args) { return RoomOpRpc{1, t, method, EncodeRoomArgs(args)}; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    RoomOptions o;
    o.m_MaxPlayers = 4;
    o.m_CustomProperties = {{"b", "4"}, {"b0", ""}};
    roomfuzz::Seed()
        .Add(1, EncodeStoredRecord(0, RoomRecCreate{o, "Rook#3#120#40", 1, "l1"}))
        .Add(1, EncodeStoredRecord(1, RoomOpInstantiate{"Network/NetworkView"}))
        .Add(2, EncodeStoredRecord(0, RoomRecJoin{"b", 2, "l2"}))
        .Add(3, EncodeStoredRecord(0, RoomRecJoin{"c", 7, "l3"}))
        .Add(1, EncodeStoredRecord(2, Call(kRoomStartCall, RoomRpcTarget::AllBufferedViaServer,
                                           {RoomArg{7.0}, RoomArg{std::vector<std::string>{"101", "102", "103", "-9"}}})))
        .Add(1, EncodeStoredRecord(3, RoomOpSetProperty{"b0", "-9$x"}))
        .Add(1, EncodeStoredRecord(4, RoomOpSetSeats{{"101", "102", "103"}}))
        .Add(2, EncodeStoredRecord(1, Call("RPC_GameInput", RoomRpcTarget::AllBufferedViaServer, {RoomArg{std::vector<std::uint8_t>{2, 1}}})))
        .Add(8, EncodeRoomRecord(Call("RPC_HashVote", RoomRpcTarget::AllDirect, {RoomArg{std::string("102")}})))
        .Add(0, EncodeStoredRecord(0, RoomRecGone{{2}}))
        .Add(1, EncodeStoredRecord(4, RoomRecLeave{}))
        .Write("match");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RoomReplica member("p1", "103", 7, [](const std::string&) {});
    RoomReplica authority("p1", "", 0, [](const std::string&) {});
    std::vector<RoomEvent> events;
    roomfuzz::Chunks chunks(data, size);
    for (roomfuzz::Chunk c; chunks.Next(c);) {
        const std::string sender = kSenders[(c.m_Kind & 7) % 6];
        if (c.m_Kind & 8) {
            if (auto call = member.Direct(sender, c.m_Bytes)) events.push_back(*call);
        } else {
            member.Apply(sender, c.m_Bytes, events);
            std::vector<RoomEvent> none;
            authority.Apply(sender, c.m_Bytes, none);
            if (!none.empty()) __builtin_trap();  // the authority's replica tells nobody anything
            try {
                const StoredRoomRecord stored = DecodeStoredRecord(c.m_Bytes);
                const std::vector<std::uint8_t> again = EncodeStoredRecord(stored.m_Seq, stored.m_Record);
                if (DecodeStoredRecord(again).m_Record.index() != stored.m_Record.index()) __builtin_trap();
            } catch (const RoomWireError&) {
            }
        }
        for (const RoomEvent& e : events) {
            try {
                EncodeRoomEvent(e);
            } catch (const RoomWireError&) {
                __builtin_trap();  // an event the client could never be handed
            }
        }
        events.clear();
        if (member.Members().size() > RoomLimits::kMaxPlayers + 1 || authority.StoredBytes() > RoomLimits::kMaxStoredBytes + 65536)
            __builtin_trap();
    }
    if (member.GetStage() != RoomReplica::Stage::Left && member.Created() &&
        member.Members().size() != authority.Members().size())
        __builtin_trap();
    return 0;
}
