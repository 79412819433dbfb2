// Fuzz target: the room authority as players (and the server) reach it: lobby requests and
// room messages of any bytes on any user's subjects, in any order (entries, resumes, numbered
// operations with gaps and repeats, renewals), connections reported closed, acknowledgements of
// the stream, time passing. It never throws; what it stores reads back as records; what it
// answers decodes.
#include <cstddef>
#include <cstdint>

#include "platform/core/Log.h"
#include "platform/room/authority/tests/MemoryBackend.h"
#include "tools/fuzz/room/RoomFuzz.h"

using namespace plat;

namespace {
const char* const kUsers[] = {"101", "102", "103", "666"};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    RoomOptions o;
    o.m_MaxPlayers = 3;
    o.m_EmptyRoomTtlMs = 1000;
    const RoomConnectionRef c101{"NSERVER", 101}, c102{"NSERVER", 102};
    roomfuzz::Seed()
        .Add(0, EncodeLobbyRequest(LobbyRequest{1, "l1", "0.0.17", LobbyCreate{"p1", o, "a", 11, c101}}))
        .Add(5, std::string("\x01"))
        .Add(9, EncodeLobbyRequest(LobbyRequest{2, "l2", "0.0.17", LobbyFind{"p1"}}))
        .Add(10, EncodeRoomMessage(RoomMessage{22, "l2", RoomEnter{3, "b", "0.0.17", c102}}))
        .Add(5, std::string("\x01"))
        .Add(2, EncodeRoomMessage(RoomMessage{11, "l1", RoomSend{1, 1, RoomOpInstantiate{"Network/NetworkView"}}}))
        .Add(10, EncodeRoomMessage(RoomMessage{22, "l2", RoomSend{1, 1, RoomOpRpc{1, RoomRpcTarget::Others, "X", EncodeRoomArgs({})}}}))
        .Add(10, EncodeRoomMessage(RoomMessage{22, "l2", RoomResume{2, c102}}))
        .Add(2, EncodeRoomMessage(RoomMessage{11, "l1", RoomRenew{4, "UAAA"}}))
        .Add(4, R"({"server":{"id":"NSERVER"},"client":{"id":102}})")
        .Add(6, std::string("\xff\xff"))
        .Write("room");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    authtest::MemoryBackend backend;
    for (int i = 0; i < 4; ++i) backend.m_Connections[{"NSERVER", static_cast<std::uint64_t>(101 + i)}] = kUsers[i];
    RoomAuthorityCore::Settings s;
    s.m_Instance = "a1";
    RoomAuthorityCore core(backend, s, 3);
    std::int64_t now = 1700000000000;
    roomfuzz::Chunks chunks(data, size);
    for (roomfuzz::Chunk c; chunks.Next(c);) {
        const std::string uid = kUsers[(c.m_Kind >> 3) % 4];
        switch (c.m_Kind & 7) {
            case 0:
            case 1: core.Lobby(roomnats::LobbySubject(uid), c.m_Bytes, now, now); break;
            case 2:
            case 3: {
                // The room of the first stream the authority made, else an incarnation the bytes name.
                const std::string inc = backend.m_Streams.empty() ? "i0123456789abcdef" : backend.m_Streams.begin()->first;
                core.InRoom(roomnats::RoomInSubject(inc, uid), c.m_Bytes, now, now / 1000);
                break;
            }
            case 4:
                if (const auto ref = ParseDisconnectEvent(roomfuzz::Text(c.m_Bytes))) core.ConnectionClosed(*ref, now);
                break;
            case 5: backend.Acknowledge(core, now); break;
            case 6:
                for (std::uint8_t b : c.m_Bytes) now += static_cast<std::int64_t>(b) * 20;
                core.Tick(now);
                break;
            default: core.Reconnected(now);
        }
    }
    for (const auto& [inc, stream] : backend.m_Streams)
        for (const auto& m : stream) DecodeStoredRecord(m.m_Data);  // throws, and so fails, on a bad record
    for (const auto& sent : backend.m_Sent) DecodeRoomAnswer(sent.m_Bytes);
    return 0;
}
