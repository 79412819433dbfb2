// The player-authority messages as bytes.
#include "platform/room/nats/RoomProtocol.h"

#include <type_traits>

namespace plat {

namespace {
// The count of found rooms travels as one byte, so this limit can't go above 255 without changing
// the wire format. Encoder and decoder both check it.
constexpr std::size_t kMaxFound = 64;
// The count of refusals travels as 16 bits, so this limit must stay at or below 65535.
constexpr std::size_t kMaxRefusals = 4096;

// The low half goes first: 0x0000000100000002 is written as the 32-bit values 2 and then 1. The
// reading overload must keep the same order.
void U64(RoomByteWriter& w, std::uint64_t v) {
    w.U32(static_cast<std::uint32_t>(v));
    w.U32(static_cast<std::uint32_t>(v >> 32));
}
// The low half is read in a statement of its own because C++ doesn't fix the order in which the
// operands of | are evaluated. With both reads in one expression the halves could be swapped.
std::uint64_t U64(RoomByteReader& r) {
    const std::uint64_t lo = r.U32();
    return lo | (static_cast<std::uint64_t>(r.U32()) << 32);
}

// Shared by the create, enter and resume bodies, so a field added here changes all three and must
// be added to Read at the same place.
void Write(RoomByteWriter& w, const RoomConnectionRef& c) {
    w.String(c.m_ServerId);
    U64(w, c.m_ClientId);
}
void Read(RoomByteReader& r, RoomConnectionRef& c) {
    c.m_ServerId = r.String();
    c.m_ClientId = U64(r);
}

// The room options in the create operation's wire form.
void WriteOptions(RoomByteWriter& w, const RoomOptions& o) { w.Bytes(EncodeRoomOp(RoomOpCreateRoom{"", o})); }
// The options are nested as a whole create operation whose room name was left empty by
// WriteOptions. The name is ignored here, and any other kind of operation is refused, since it
// holds no options to return.
RoomOptions ReadOptions(RoomByteReader& r) {
    const RoomOp op = DecodeRoomOp(r.Bytes());
    const auto* create = std::get_if<RoomOpCreateRoom>(&op);
    if (!create) throw RoomWireError("room options expected");
    return create->m_Options;
}

// Turns a kind number known only at run time into the variant alternative with that index, then
// lets `read` fill it in place. The encoders write index() as the kind, so the order of a
// variant's alternatives is part of the wire format: moving or inserting one renumbers those after
// it. Each alternative must be default constructible.
template <typename Variant, typename F>
Variant ReadKind(std::uint8_t kind, F&& read) {
    Variant out;
    bool known = false;
    // The fold tries each index in turn, and `read` runs only for the one that matches. With three
    // alternatives, kind 1 fills the second, while kind 3 matches none and leaves `known` false.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((kind == I ? (read(out.template emplace<I>()), known = true) : false), ...);
    }(std::make_index_sequence<std::variant_size_v<Variant>>{});
    // Without this throw an unknown kind would come back as a default-constructed first
    // alternative and pass for a real message.
    if (!known) throw RoomWireError("unknown message kind " + std::to_string(kind));
    return out;
}

// The last step of each encoder: the bytes are moved from the writer, which must not be used
// afterwards. The size limit is the one the decoders apply, so an oversized message fails at its
// sender.
template <typename T>
std::vector<std::uint8_t> Finish(RoomByteWriter& w) {
    if (w.Data().size() > kRoomMaxMessageBytes) throw RoomWireError("message too large");
    return std::move(w.Data());
}
}  // namespace

// --- Lobby

std::vector<std::uint8_t> EncodeLobbyRequest(const LobbyRequest& q) {
    RoomByteWriter w;
    // The kind leads the message, ahead of the fields common to all requests, and the body comes
    // last. The decoder therefore holds the kind back until it has read the common fields.
    w.U8(static_cast<std::uint8_t>(q.m_Body.index()));
    w.U32(q.m_RequestId);
    w.String(q.m_LinkToken);
    w.String(q.m_GameVersion);
    // Only create and find have body fields. For any other alternative the kind and the common
    // fields are the whole request.
    std::visit(
        [&](const auto& b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, LobbyCreate>) {
                w.String(b.m_Name);
                WriteOptions(w, b.m_Options);
                w.String(b.m_NickName);
                U64(w, b.m_JoinToken);
                Write(w, b.m_Connection);
            } else if constexpr (std::is_same_v<T, LobbyFind>) {
                w.String(b.m_Name);
            }
        },
        q.m_Body);
    return Finish<LobbyRequest>(w);
}

// Fields must be read in exactly the order EncodeLobbyRequest writes them, as nothing in the bytes
// names them. A failure throws, so the caller never gets a partly filled request.
LobbyRequest DecodeLobbyRequest(std::span<const std::uint8_t> bytes) {
    // Checked before any parsing. A message of exactly the limit passes here and in Finish.
    if (bytes.size() > kRoomMaxMessageBytes) throw RoomWireError("message too large");
    RoomByteReader r(bytes);
    const std::uint8_t kind = r.U8();
    LobbyRequest q;
    q.m_RequestId = r.U32();
    q.m_LinkToken = r.String();
    q.m_GameVersion = r.String();
    q.m_Body = ReadKind<LobbyBody>(kind, [&](auto& b) {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, LobbyCreate>) {
            b.m_Name = r.String();
            b.m_Options = ReadOptions(r);
            b.m_NickName = r.String();
            b.m_JoinToken = U64(r);
            Read(r, b.m_Connection);
        } else if constexpr (std::is_same_v<T, LobbyFind>) {
            b.m_Name = r.String();
        }
    });
    r.ExpectEnd();
    return q;
}

// --- Room messages

std::vector<std::uint8_t> EncodeRoomMessage(const RoomMessage& m) {
    RoomByteWriter w;
    w.U8(static_cast<std::uint8_t>(m.m_Body.index()));
    // The join token and link token precede the body in each room message, whatever its kind.
    U64(w, m.m_JoinToken);
    w.String(m.m_LinkToken);
    std::visit(
        [&](const auto& b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, RoomEnter>) {
                w.U32(b.m_RequestId);
                w.String(b.m_NickName);
                w.String(b.m_GameVersion);
                Write(w, b.m_Connection);
            } else if constexpr (std::is_same_v<T, RoomResume>) {
                U64(w, b.m_LastSequence);
                Write(w, b.m_Connection);
            } else if constexpr (std::is_same_v<T, RoomSend>) {
                w.U32(b.m_Seq);
                w.U32(b.m_Floor);
                // The operation is nested as a byte field in its own encoding, so its layout can
                // be left to EncodeRoomOp and DecodeRoomOp.
                w.Bytes(EncodeRoomOp(b.m_Op));
            } else {
                // Takes whichever alternative is left over. A new kind of room message needs its
                // own branch above, here and in the decoder.
                w.U32(b.m_RequestId);
                w.String(b.m_PublicKey);
            }
        },
        m.m_Body);
    return Finish<RoomMessage>(w);
}

RoomMessage DecodeRoomMessage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kRoomMaxMessageBytes) throw RoomWireError("message too large");
    RoomByteReader r(bytes);
    const std::uint8_t kind = r.U8();
    RoomMessage m;
    m.m_JoinToken = U64(r);
    m.m_LinkToken = r.String();
    m.m_Body = ReadKind<RoomBody>(kind, [&](auto& b) {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, RoomEnter>) {
            b.m_RequestId = r.U32();
            b.m_NickName = r.String();
            b.m_GameVersion = r.String();
            Read(r, b.m_Connection);
        } else if constexpr (std::is_same_v<T, RoomResume>) {
            b.m_LastSequence = U64(r);
            Read(r, b.m_Connection);
        } else if constexpr (std::is_same_v<T, RoomSend>) {
            b.m_Seq = r.U32();
            b.m_Floor = r.U32();
            b.m_Op = DecodeRoomOp(r.Bytes());
            const RoomOp& op = b.m_Op;
            // Only these six operations may travel inside a room message. A create operation, for
            // example, decodes well but is refused here, because it belongs to a lobby request.
            if (!std::holds_alternative<RoomOpLeaveRoom>(op) && !std::holds_alternative<RoomOpSetProperty>(op) &&
                !std::holds_alternative<RoomOpSetVisible>(op) && !std::holds_alternative<RoomOpInstantiate>(op) &&
                !std::holds_alternative<RoomOpRpc>(op) && !std::holds_alternative<RoomOpSetSeats>(op))
                throw RoomWireError("not an operation inside a room");
            // Operation numbers start at 1, and the floor may reach the number itself but not pass
            // it: number 5 with floor 5 is accepted, with floor 6 refused.
            if (b.m_Seq == 0 || b.m_Floor > b.m_Seq) throw RoomWireError("bad operation number");
        } else {
            b.m_RequestId = r.U32();
            b.m_PublicKey = r.String();
        }
    });
    r.ExpectEnd();
    return m;
}

// --- Answers

std::vector<std::uint8_t> EncodeRoomAnswer(const RoomAnswer& a) {
    RoomByteWriter w;
    w.U8(static_cast<std::uint8_t>(a.index()));
    std::visit(
        [&](const auto& b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, AnswerClock>) {
                w.U32(b.m_RequestId);
                // The signed time goes through the unsigned 64-bit form and is cast back on
                // reading, which keeps negative values intact: -1 travels as all one bits.
                U64(w, static_cast<std::uint64_t>(b.m_UnixMs));
            } else if constexpr (std::is_same_v<T, AnswerFailed>) {
                w.U32(b.m_RequestId);
                w.I16(b.m_Code);
                w.String(b.m_Message);
            } else if constexpr (std::is_same_v<T, AnswerFound>) {
                w.U32(b.m_RequestId);
                // Must come before the cast to one byte, which would turn 256 rooms into a count
                // of 0 followed by 256 entries.
                if (b.m_Rooms.size() > kMaxFound) throw RoomWireError("too many rooms");
                w.U8(static_cast<std::uint8_t>(b.m_Rooms.size()));
                for (const FoundRoom& f : b.m_Rooms) {
                    w.String(f.m_Incarnation);
                    w.String(f.m_Name);
                }
            } else if constexpr (std::is_same_v<T, AnswerAdmitted>) {
                w.U32(b.m_RequestId);
                w.String(b.m_Incarnation);
            } else if constexpr (std::is_same_v<T, AnswerResumed>) {
                // This answer has no request number; the incarnation and join token are what tie
                // it to a room session.
                w.String(b.m_Incarnation);
                U64(w, b.m_JoinToken);
                w.Bool(b.m_Ok);
            } else if constexpr (std::is_same_v<T, AnswerAcked>) {
                w.String(b.m_Incarnation);
                U64(w, b.m_JoinToken);
                w.U32(b.m_UpTo);
                // Checked before the count is narrowed to 16 bits, where 65536 would become 0.
                if (b.m_Refused.size() > kMaxRefusals) throw RoomWireError("too many refusals");
                w.U16(static_cast<std::uint16_t>(b.m_Refused.size()));
                for (const Refusal& f : b.m_Refused) {
                    w.U32(f.m_Seq);
                    w.I16(f.m_Code);
                    w.String(f.m_Message);
                }
            } else if constexpr (std::is_same_v<T, AnswerRelayed>) {
                w.String(b.m_Incarnation);
                w.String(b.m_Sender);
                // The record is passed on as plain bytes and not decoded here, so a malformed one
                // is not noticed at this level.
                w.Bytes(b.m_Record);
            } else if constexpr (std::is_same_v<T, AnswerRenewed>) {
                w.U32(b.m_RequestId);
                w.String(b.m_Jwt);
                U64(w, static_cast<std::uint64_t>(b.m_ExpiresUnix));
            } else {
                w.String(b.m_Incarnation);
                U64(w, b.m_JoinToken);
            }
        },
        a);
    return Finish<RoomAnswer>(w);
}

// Mirrors EncodeRoomAnswer branch by branch, so a change to one must be made in the other at the
// same position.
RoomAnswer DecodeRoomAnswer(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kRoomMaxMessageBytes) throw RoomWireError("message too large");
    RoomByteReader r(bytes);
    const std::uint8_t kind = r.U8();
    RoomAnswer a = ReadKind<RoomAnswer>(kind, [&](auto& b) {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, AnswerClock>) {
            b.m_RequestId = r.U32();
            b.m_UnixMs = static_cast<std::int64_t>(U64(r));
        } else if constexpr (std::is_same_v<T, AnswerFailed>) {
            b.m_RequestId = r.U32();
            b.m_Code = r.I16();
            b.m_Message = r.String();
        } else if constexpr (std::is_same_v<T, AnswerFound>) {
            b.m_RequestId = r.U32();
            const std::uint8_t n = r.U8();
            if (n > kMaxFound) throw RoomWireError("too many rooms");
            for (std::uint8_t i = 0; i < n; ++i) {
                FoundRoom f;
                f.m_Incarnation = r.String();
                f.m_Name = r.String();
                b.m_Rooms.push_back(std::move(f));
            }
        } else if constexpr (std::is_same_v<T, AnswerAdmitted>) {
            b.m_RequestId = r.U32();
            b.m_Incarnation = r.String();
        } else if constexpr (std::is_same_v<T, AnswerResumed>) {
            b.m_Incarnation = r.String();
            b.m_JoinToken = U64(r);
            b.m_Ok = r.Bool();
        } else if constexpr (std::is_same_v<T, AnswerAcked>) {
            b.m_Incarnation = r.String();
            b.m_JoinToken = U64(r);
            b.m_UpTo = r.U32();
            const std::uint16_t n = r.U16();
            // Each refusal takes at least six bytes for its number and code, so a count above the
            // bytes left can't be true. A count of 3000 with 100 bytes left is refused before the
            // loop starts filling the list.
            if (n > kMaxRefusals || n > r.Remaining()) throw RoomWireError("too many refusals");
            for (std::uint16_t i = 0; i < n; ++i) {
                Refusal f;
                f.m_Seq = r.U32();
                f.m_Code = r.I16();
                f.m_Message = r.String();
                b.m_Refused.push_back(std::move(f));
            }
        } else if constexpr (std::is_same_v<T, AnswerRelayed>) {
            b.m_Incarnation = r.String();
            b.m_Sender = r.String();
            b.m_Record = r.Bytes();
        } else if constexpr (std::is_same_v<T, AnswerRenewed>) {
            b.m_RequestId = r.U32();
            b.m_Jwt = r.String();
            b.m_ExpiresUnix = static_cast<std::int64_t>(U64(r));
        } else {
            b.m_Incarnation = r.String();
            b.m_JoinToken = U64(r);
        }
    });
    // Bytes left over after the last field mean that the two sides disagree on the layout, so the
    // answer isn't returned.
    r.ExpectEnd();
    return a;
}

}  // namespace plat
