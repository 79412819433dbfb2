// Room records as bytes: a kind byte, then the record; operations the room service already
// encodes (properties, visibility, objects, calls) are carried in their own wire form.
#include "platform/room/nats/RoomRecords.h"

namespace plat {

namespace {
// Both directions enforce this limit, so a list of 257 actors can be neither written nor read.
constexpr std::size_t kMaxGone = 256;

// Only the five operation alternatives may come here. For an entry, a leave or any other
// membership record the last std::get throws std::bad_variant_access, so EncodeRoomRecord handles
// those first.
RoomOp OpOf(const RoomRecord& record) {
    if (auto* p = std::get_if<RoomOpSetProperty>(&record)) return *p;
    if (auto* p = std::get_if<RoomOpSetVisible>(&record)) return *p;
    if (auto* p = std::get_if<RoomOpInstantiate>(&record)) return *p;
    if (auto* p = std::get_if<RoomOpSetSeats>(&record)) return *p;
    return std::get<RoomOpRpc>(record);
}

// The wrapped operation carries a kind of its own. This check makes it agree with the record's
// kind byte, so a record of kind 4 that wraps a RoomOpRpc is rejected.
template <typename T>
T Expect(const RoomOp& op) {
    const T* t = std::get_if<T>(&op);
    if (!t) throw RoomWireError("a record holds the wrong operation");
    return *t;
}
}  // namespace

std::vector<std::uint8_t> EncodeRoomRecord(const RoomRecord& record) {
    RoomByteWriter w;
    // The kind is the variant's index, which makes the order of RoomRecord's alternatives part of
    // the stored format: RoomRecGone is 3, RoomOpSetSeats is 8. A new alternative belongs at the
    // end, with its own case in DecodeRoomRecord; reordering would change the meaning of records
    // already in a stream.
    w.U8(static_cast<std::uint8_t>(record.index()));
    if (auto* c = std::get_if<RoomRecCreate>(&record)) {
        w.Bytes(EncodeRoomOp(RoomOpCreateRoom{"", c->m_Options}));
        w.String(c->m_NickName);
        w.U32(static_cast<std::uint32_t>(c->m_JoinToken));
        w.U32(static_cast<std::uint32_t>(c->m_JoinToken >> 32));
        w.String(c->m_LinkToken);
    } else if (auto* j = std::get_if<RoomRecJoin>(&record)) {
        w.String(j->m_NickName);
        w.U32(static_cast<std::uint32_t>(j->m_JoinToken));
        w.U32(static_cast<std::uint32_t>(j->m_JoinToken >> 32));
        w.String(j->m_LinkToken);
    } else if (std::holds_alternative<RoomRecLeave>(record)) {
    } else if (auto* g = std::get_if<RoomRecGone>(&record)) {
        // Checked before the cast, which would otherwise cut a larger count down to 16 bits
        // without notice.
        if (g->m_Actors.size() > kMaxGone) throw RoomWireError("too many members in one record");
        w.U16(static_cast<std::uint16_t>(g->m_Actors.size()));
        for (std::int32_t a : g->m_Actors) w.I32(a);
    } else {
        w.Bytes(EncodeRoomOp(OpOf(record)));
    }
    if (w.Data().size() > kRoomMaxMessageBytes) throw RoomWireError("record too large");
    return std::move(w.Data());
}

RoomRecord DecodeRoomRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kRoomMaxMessageBytes) throw RoomWireError("record too large");
    RoomByteReader r(bytes);
    const std::uint8_t kind = r.U8();
    // The low half was written first. It is read in a statement of its own because the two
    // operands of | have no fixed order of evaluation, and a single expression could swap the
    // halves.
    auto token = [&] {
        const std::uint64_t lo = r.U32();
        return lo | (static_cast<std::uint64_t>(r.U32()) << 32);
    };
    RoomRecord out;
    switch (kind) {
        case 0: {
            RoomRecCreate c;
            c.m_Options = Expect<RoomOpCreateRoom>(DecodeRoomOp(r.Bytes())).m_Options;
            c.m_NickName = r.String();
            c.m_JoinToken = token();
            c.m_LinkToken = r.String();
            out = std::move(c);
            break;
        }
        case 1: {
            RoomRecJoin j;
            j.m_NickName = r.String();
            j.m_JoinToken = token();
            j.m_LinkToken = r.String();
            out = std::move(j);
            break;
        }
        case 2: out = RoomRecLeave{}; break;
        case 3: {
            RoomRecGone g;
            const std::uint16_t n = r.U16();
            if (n > kMaxGone) throw RoomWireError("too many members in one record");
            for (std::uint16_t i = 0; i < n; ++i) g.m_Actors.push_back(r.I32());
            out = std::move(g);
            break;
        }
        case 4: out = Expect<RoomOpSetProperty>(DecodeRoomOp(r.Bytes())); break;
        case 5: out = Expect<RoomOpSetVisible>(DecodeRoomOp(r.Bytes())); break;
        case 6: out = Expect<RoomOpInstantiate>(DecodeRoomOp(r.Bytes())); break;
        case 7: out = Expect<RoomOpRpc>(DecodeRoomOp(r.Bytes())); break;
        case 8: out = Expect<RoomOpSetSeats>(DecodeRoomOp(r.Bytes())); break;
        default: throw RoomWireError("unknown record kind " + std::to_string(kind));
    }
    r.ExpectEnd();
    return out;
}

std::vector<std::uint8_t> EncodeStoredRecord(std::uint32_t seq, const RoomRecord& record) {
    RoomByteWriter w;
    // The body follows without a length, so it must stay the last part. The size limit in
    // EncodeRoomRecord covers the body only, not this number.
    w.VarU32(seq);
    const std::vector<std::uint8_t> body = EncodeRoomRecord(record);
    w.Data().insert(w.Data().end(), body.begin(), body.end());
    return std::move(w.Data());
}

StoredRoomRecord DecodeStoredRecord(std::span<const std::uint8_t> bytes) {
    RoomByteReader r(bytes);
    StoredRoomRecord out;
    out.m_Seq = r.VarU32();
    // The varint's length differs, so the body's start is worked out from what is left: of 20
    // bytes with 19 remaining, the body starts at offset 1.
    out.m_Record = DecodeRoomRecord(bytes.subspan(bytes.size() - r.Remaining()));
    return out;
}

}  // namespace plat
