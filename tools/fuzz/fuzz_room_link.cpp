// Fuzz target: a player's link as it handles what arrives from the room service: the
// authority's answers (clock, found rooms, admissions, acknowledgements with refusals, relayed
// direct calls, renewals, checks), the room's records the server delivers with their reply
// subjects (gaps, repeats, foreign streams), the connection coming and going, and the client's
// operations in between. Every event it hands the client decodes; nothing it sends is larger
// than a player's message.
#include <cstddef>
#include <cstdint>

#include "platform/core/Log.h"
#include "platform/room/auth/RoomSubjects.h"
#include "platform/room/nats/RoomLinkCore.h"
#include "tools/fuzz/room/RoomFuzz.h"

using namespace plat;

namespace {
constexpr const char* kInc = "i0123456789abcdef";

class Io final : public RoomLinkIo {
public:
    void Publish(const std::string&, std::vector<std::uint8_t> bytes) override {
        if (bytes.size() > static_cast<std::size_t>(roomnats::kPlayerMaxPayload)) __builtin_trap();
    }
    void Emit(std::vector<std::uint8_t> event) override {
        DecodeRoomEvent(event);  // throws, and so fails, on anything the client could not read
        m_Backlog += event.size();
    }
    void Write(LogLevel, const std::string&) override {}
    std::size_t Backlog() const override { return m_Backlog; }
    void SubscribeSession(std::uint64_t session, const std::string&) override { m_Session = session; }
    void UnsubscribeSession(std::uint64_t) override {}
    void UseRenewedJwt(const std::string&, std::int64_t) override {}
    void Settled(std::size_t) override {}
    void Close() override {}
    std::size_t m_Backlog = 0;
    std::uint64_t m_Session = 0;
};

// The first join token of a link made with seed 7 (its own generator, the same steps).
std::uint64_t FirstJoinToken() {
    std::uint64_t state = 7;
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string Reply(std::uint64_t seq) {
    return "$JS.ACK.QELR_" + std::string(kInc) + ".m2.1." + std::to_string(seq) + "." + std::to_string(seq) + ".1700000000000000000.0";
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetEchoToStderr(false);
    RoomOptions o;
    o.m_MaxPlayers = 4;
    auto delivery = [](std::uint64_t seq, const std::string& sender, const RoomRecord& r, std::uint32_t opSeq = 0) {
        const std::string subject = sender.empty() ? roomnats::ServiceSubject(kInc) : roomnats::LogSubject(kInc, sender);
        std::vector<std::uint8_t> b{static_cast<std::uint8_t>(subject.size())};
        b.insert(b.end(), subject.begin(), subject.end());
        const std::string reply = Reply(seq);
        b.push_back(static_cast<std::uint8_t>(reply.size()));
        b.insert(b.end(), reply.begin(), reply.end());
        const std::vector<std::uint8_t> rec = EncodeStoredRecord(opSeq, r);
        b.insert(b.end(), rec.begin(), rec.end());
        return b;
    };
    roomfuzz::Seed()
        .Add(0, EncodeRoomAnswer(AnswerClock{1, 1700000000000}))
        .Add(2, EncodeRoomOp(RoomOpJoinRoom{"p1"}))
        .Add(0, EncodeRoomAnswer(AnswerFound{4, {FoundRoom{kInc, "p1"}}}))
        .Add(3, std::string("\x01"))
        .Add(0, EncodeRoomAnswer(AnswerAdmitted{5, kInc}))
        .Add(1, delivery(1, "101", RoomRecCreate{o, "a", 1, "l1"}))
        .Add(1, delivery(2, "101", RoomOpInstantiate{"Network/NetworkView"}, 1))
        .Add(1, delivery(3, "102", RoomRecJoin{"b", FirstJoinToken(), "l2"}))
        .Add(2, EncodeRoomOp(RoomOpRpc{1, RoomRpcTarget::Others, "Hi", EncodeRoomArgs({})}))
        .Add(0, EncodeRoomAnswer(AnswerAcked{kInc, FirstJoinToken(), 1, {Refusal{1, 1, "no"}}}))
        .Add(0, EncodeRoomAnswer(AnswerRelayed{kInc, "101", EncodeRoomRecord(RoomOpRpc{1, RoomRpcTarget::Others, "Hi", {}})}))
        .Add(0, EncodeRoomAnswer(AnswerCheck{kInc, FirstJoinToken()}))
        .Add(4, std::string())
        .Add(5, std::string())
        .Write("room");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Io io;
    RoomLinkCore::Identity id{"102", "b", "0.0.17", "l2", "UKEY", 1700000000, 1700003600};
    RoomLinkCore core(io, id, NatsRoomTimings{}, 7);
    std::int64_t now = 1000;
    core.Opened(RoomConnectionRef{"NSERVER", 5}, now, now);
    roomfuzz::Chunks chunks(data, size);
    for (roomfuzz::Chunk c; chunks.Next(c);) {
        switch (c.m_Kind % 8) {
            case 0: core.Answer(c.m_Bytes, now, now); break;
            case 1: {
                // subject and reply as length-prefixed texts, then the record
                std::span<const std::uint8_t> b = c.m_Bytes;
                auto take = [&]() {
                    if (b.empty()) return std::string();
                    const std::size_t n = std::min<std::size_t>(b[0], b.size() - 1);
                    std::string s(b.begin() + 1, b.begin() + 1 + static_cast<std::ptrdiff_t>(n));
                    b = b.subspan(1 + n);
                    return s;
                };
                const std::string subject = take();
                const std::string reply = take();
                core.Delivery(io.m_Session, subject, reply, b, now);
                break;
            }
            case 2:
                try {
                    core.Handle(DecodeRoomOp(c.m_Bytes), now, now);
                } catch (const RoomWireError&) {
                }
                break;
            case 3:
                for (std::uint8_t b : c.m_Bytes) now += b * 40;
                core.Tick(now, now, 1700000000 + now / 1000);
                break;
            case 4: core.Disconnected(now); break;
            case 5: core.Reconnected(RoomConnectionRef{"NSERVER", 6}, now); break;
            case 6: io.m_Backlog = c.m_Bytes.empty() ? 0 : io.m_Backlog; break;
            default: (void)ParseDeliveryReply(roomfuzz::Text(c.m_Bytes));
        }
    }
    return 0;
}
