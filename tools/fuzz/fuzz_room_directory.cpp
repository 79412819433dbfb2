// Fuzz target: what the authority reads from the buckets and from the server: directory entries
// (any number in them, of any size or form), the bucket changes and instances' signs of life it
// follows (fed to an authority's core), the server's disconnection events and connection lists.
// Nothing throws; an entry that reads writes back the same; a room's time to live never overflows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Log.h"
#include "platform/room/authority/RoomDirectory.h"
#include "platform/room/authority/tests/MemoryBackend.h"
#include "tools/fuzz/room/RoomFuzz.h"

using namespace plat;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    RoomEntry e;
    e.m_Incarnation = "i0123456789abcdef";
    e.m_MaxPlayers = 4;
    e.m_Members = {"101", "102"};
    e.m_CreatedMs = 1700000000000;
    e.m_Owner = "a1";
    e.m_Creator = "101";
    e.m_CreatorToken = 77;
    roomfuzz::Seed()
        .Add(0, DumpRoomEntry(e))
        .Add(0, R"({"inc":"i0123456789abcdef","max":6831983590e0,"open":true,"visible":true,"ttl":60000,"members":[],"empty_since":-9223372036854775808,"created":0,"closed":false,"started":false,"owner":"a1","creator":"101","token":"0000000000000001"})")
        .Add(1, R"({"type":"io.nats.server.advisory.v1.client_disconnect","server":{"id":"NABC"},"client":{"id":17,"acc":"A"}})")
        .Add(2, R"({"server":{"id":"NABC"},"data":{"server_id":"NABC","total":1,"offset":0,"connections":[{"cid":17,"jwt":"a.eyJuYW1lIjoiMTAxIn0.b"}]}})")
        .Add(3, std::string(roomnats::DirectoryKey("0.0.17", "p1")) + "\n" + DumpRoomEntry(e))
        .Add(4, "a1")
        .Add(5, std::string(20, '\0'))
        .Write("entries");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    authtest::MemoryBackend backend;
    RoomAuthorityCore::Settings s;
    s.m_Instance = "a9";
    RoomAuthorityCore core(backend, s, 1);
    std::int64_t now = 1700000000000;
    roomfuzz::Chunks chunks(data, size);
    for (roomfuzz::Chunk c; chunks.Next(c);) {
        const std::string text = roomfuzz::Text(c.m_Bytes);
        switch (c.m_Kind % 6) {
            case 0:
                if (const auto e = ParseRoomEntry(text)) {
                    const auto again = ParseRoomEntry(DumpRoomEntry(*e));
                    if (!again || DumpRoomEntry(*again) != DumpRoomEntry(*e)) __builtin_trap();
                    for (std::int64_t t : {std::int64_t(0), now, INT64_MAX / 2, INT64_MIN / 2}) (void)e->Over(t);
                }
                break;
            case 1: (void)ParseDisconnectEvent(text); break;
            case 2: (void)ParseConnectionList(text); break;
            case 3: {
                const std::size_t nl = text.find('\n');
                core.EntryChanged(text.substr(0, nl), nl == std::string::npos ? "" : text.substr(nl + 1), c.m_Bytes.size(), now);
                break;
            }
            case 4: core.InstanceSeen(text, c.m_Bytes.size() % 2, now); break;
            default:
                for (std::uint8_t b : c.m_Bytes) now += static_cast<std::int64_t>(b) * 50;
                core.Tick(now);
                backend.Acknowledge(core, now);
        }
    }
    return 0;
}
