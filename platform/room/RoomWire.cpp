// Encoding and decoding of the room service's arguments, operations and events.
#include "platform/room/RoomWire.h"

#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

namespace plat {

// --- Bytes

void RoomByteWriter::U16(std::uint16_t v) {
    // Low byte first whatever the machine's own order: 0x1234 goes out as 34 12. The wider
    // integers and the floating-point types follow the same rule.
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
}

void RoomByteWriter::U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The bit pattern is sent, not a rounded text or integer form, so negative zero and infinities
// arrive unchanged.
void RoomByteWriter::F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }

void RoomByteWriter::F64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    U32(static_cast<std::uint32_t>(bits));
    U32(static_cast<std::uint32_t>(bits >> 32));
}

void RoomByteWriter::VarU32(std::uint32_t v) {
    // Seven bits per byte, lowest group first, with the top bit set while more follow. 300 goes
    // out as AC 02: its low seven bits are 2C, plus 80, and 300 >> 7 is 2. Zero still takes one
    // byte.
    while (v >= 0x80) {
        U8(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    U8(static_cast<std::uint8_t>(v));
}

void RoomByteWriter::String(const std::string& s) {
    // Checked before the cast below, which would cut a larger size down to 32 bits and write a
    // wrong length.
    if (s.size() > kRoomMaxMessageBytes) throw RoomWireError("string too long");
    VarU32(static_cast<std::uint32_t>(s.size()));
    m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
}

void RoomByteWriter::Bytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kRoomMaxMessageBytes) throw RoomWireError("byte array too long");
    // A fixed four-byte length here, where String uses the variable one; the two readers differ in
    // the same way.
    U32(static_cast<std::uint32_t>(bytes.size()));
    m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
}

void RoomByteReader::Need(std::size_t n) const {
    // Compares with what is left instead of adding n to the position, so a huge length cannot wrap
    // around. The readers call this before they touch the buffer.
    if (n > Remaining()) throw RoomWireError("message ends early");
}

std::uint8_t RoomByteReader::U8() {
    Need(1);
    return m_Bytes[m_Pos++];
}

bool RoomByteReader::Bool() {
    const std::uint8_t v = U8();
    // Refusing the values 2 to 255 gives a flag exactly one encoding for true.
    if (v > 1) throw RoomWireError("bad flag value");
    return v == 1;
}

std::uint16_t RoomByteReader::U16() {
    Need(2);
    const auto v = static_cast<std::uint16_t>(m_Bytes[m_Pos] | (m_Bytes[m_Pos + 1] << 8));
    m_Pos += 2;
    return v;
}

std::uint32_t RoomByteReader::U32() {
    Need(4);
    std::uint32_t v = 0;
    // Widened to unsigned before the shift: a top byte of 0x80 or more would otherwise be shifted
    // into the sign bit of an int.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(m_Bytes[m_Pos + i]) << (8 * i);
    m_Pos += 4;
    return v;
}

float RoomByteReader::F32() { return std::bit_cast<float>(U32()); }

double RoomByteReader::F64() {
    // Two statements fix the order of the reads; as operands of one expression the halves could be
    // read in either order. The 64-bit type makes the shift by 32 valid.
    const std::uint64_t lo = U32();
    const std::uint64_t hi = U32();
    return std::bit_cast<double>(lo | (hi << 32));
}

std::uint32_t RoomByteReader::VarU32() {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        const std::uint8_t b = U8();
        // The fifth byte has room for four more bits, so this mask refuses both higher bits and a
        // continuation bit. FF FF FF FF 0F is 4294967295, while a last byte of 10 throws. The
        // fifth byte therefore returns or throws, and the throw after the loop is never reached.
        // Padded forms such as 80 00 for zero are accepted.
        if (shift == 28 && (b & 0xF0) != 0) throw RoomWireError("length out of range");
        v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return v;
    }
    throw RoomWireError("length out of range");
}

std::string RoomByteReader::String() {
    const std::uint32_t n = VarU32();
    // Tested before the string is built, so a wrong length throws instead of causing a huge
    // allocation.
    Need(n);
    std::string s(reinterpret_cast<const char*>(m_Bytes.data() + m_Pos), n);
    m_Pos += n;
    return s;
}

std::vector<std::uint8_t> RoomByteReader::Bytes() {
    const std::uint32_t n = U32();
    Need(n);
    std::vector<std::uint8_t> v(m_Bytes.begin() + static_cast<std::ptrdiff_t>(m_Pos),
                                m_Bytes.begin() + static_cast<std::ptrdiff_t>(m_Pos + n));
    m_Pos += n;
    return v;
}

// Called once a whole message or argument list is read; leftover bytes mean that writer and reader
// disagree on the layout.
void RoomByteReader::ExpectEnd() const {
    if (Remaining() != 0) throw RoomWireError("unexpected bytes after the message");
}

// --- Arguments

namespace {

void WriteArg(RoomByteWriter& w, const RoomArg& arg) {
    // The tag is the variant index plus one, so double is 1 and float is 7, and 0 is not a valid
    // tag. Reordering the alternatives of RoomArg changes the wire format and must be matched by
    // the cases in ReadArg.
    w.U8(static_cast<std::uint8_t>(arg.index() + 1));
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>) w.F64(v);
            else if constexpr (std::is_same_v<T, float>) w.F32(v);
            else if constexpr (std::is_same_v<T, std::int16_t>) w.I16(v);
            else if constexpr (std::is_same_v<T, std::int32_t>) w.I32(v);
            else if constexpr (std::is_same_v<T, std::string>) w.String(v);
            else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) w.Bytes(v);
            else {
                // The one alternative left is the string array, whose count has to fit the 16 bits
                // written next.
                if (v.size() > 0xFFFF) throw RoomWireError("string array longer than 65535 entries");
                w.U16(static_cast<std::uint16_t>(v.size()));
                for (const std::string& s : v) w.String(s);
            }
        },
        arg);
}

RoomArg ReadArg(RoomByteReader& r) {
    const std::uint8_t tag = r.U8();
    switch (tag) {
        case 1: return r.F64();
        case 2: {
            const std::uint16_t n = r.U16();
            // An entry takes at least one byte, for its length, so a count above the bytes left
            // cannot be true. Checking here avoids reserving space for it.
            if (n > r.Remaining()) throw RoomWireError("message ends early");
            std::vector<std::string> v;
            v.reserve(n);
            for (std::uint16_t i = 0; i < n; ++i) v.push_back(r.String());
            return v;
        }
        case 3: return r.Bytes();
        case 4: return r.String();
        case 5: return r.I16();
        case 6: return r.I32();
        case 7: return r.F32();
        default: throw RoomWireError("unknown argument type " + std::to_string(tag));
    }
}

}  // namespace

// The arguments form a block of their own, which RoomOpRpc and RoomEvCall carry as plain bytes. A
// message can thus be decoded without decoding its arguments, and a damaged argument list shows up
// only in DecodeRoomArgs.
std::vector<std::uint8_t> EncodeRoomArgs(const RoomArgs& args) {
    if (args.size() > 0xFF) throw RoomWireError("more than 255 arguments");
    RoomByteWriter w;
    w.U8(static_cast<std::uint8_t>(args.size()));
    for (const RoomArg& a : args) WriteArg(w, a);
    return std::move(w.Data());
}

RoomArgs DecodeRoomArgs(std::span<const std::uint8_t> bytes) {
    RoomByteReader r(bytes);
    const std::uint8_t n = r.U8();
    RoomArgs args;
    args.reserve(n);
    for (std::uint8_t i = 0; i < n; ++i) args.push_back(ReadArg(r));
    r.ExpectEnd();
    return args;
}

// Takes the first string array among the arguments. The whole list is decoded before the search,
// so damage after the seats also gives nullopt. An empty array is returned as an empty list, which
// is not the same as nullopt.
std::optional<std::vector<std::string>> StartSeatsOf(std::span<const std::uint8_t> args) {
    try {
        for (const RoomArg& a : DecodeRoomArgs(args))
            if (const auto* seats = std::get_if<std::vector<std::string>>(&a)) return *seats;
    } catch (const RoomWireError&) {
    }
    return std::nullopt;
}

// --- Shared parts of operations and events

namespace {

RoomRpcTarget ReadTarget(RoomByteReader& r) {
    const std::uint8_t t = r.U8();
    // Checked before the cast, with Others as the highest value; a target added after it needs
    // this bound moved.
    if (t > static_cast<std::uint8_t>(RoomRpcTarget::Others)) throw RoomWireError("unknown call target");
    return static_cast<RoomRpcTarget>(t);
}

void WriteProperties(RoomByteWriter& w, const std::map<std::string, std::string>& props) {
    if (props.size() > 0xFFFF) throw RoomWireError("more than 65535 properties");
    w.U16(static_cast<std::uint16_t>(props.size()));
    for (const auto& [k, v] : props) {
        w.String(k);
        w.String(v);
    }
}

std::map<std::string, std::string> ReadProperties(RoomByteReader& r) {
    const std::uint16_t n = r.U16();
    std::map<std::string, std::string> props;
    for (std::uint16_t i = 0; i < n; ++i) {
        // The key needs its own statement: an assignment evaluates its right side first, so
        // reading both in the next line would take the value before the key. A repeated key keeps
        // its last value.
        std::string k = r.String();
        props[std::move(k)] = r.String();
    }
    return props;
}

void WriteSender(RoomByteWriter& w, const RoomSender& s) {
    w.I32(s.m_ActorNumber);
    w.String(s.m_UserId);
    w.Bool(s.m_IsMaster);
}

RoomSender ReadSender(RoomByteReader& r) {
    RoomSender s;
    s.m_ActorNumber = r.I32();
    s.m_UserId = r.String();
    s.m_IsMaster = r.Bool();
    return s;
}

// The master and local flags are not sent, so ReadPlayer leaves both false. A receiver works them
// out from the actor numbers, such as those RoomEvJoinedRoom carries.
void WritePlayer(RoomByteWriter& w, const RoomPlayer& p) {
    w.I32(p.m_ActorNumber);
    w.String(p.m_UserId);
    w.String(p.m_NickName);
}

RoomPlayer ReadPlayer(RoomByteReader& r) {
    RoomPlayer p;
    p.m_ActorNumber = r.I32();
    p.m_UserId = r.String();
    p.m_NickName = r.String();
    return p;
}

// Messages without fields.
template <typename T>
    requires std::is_empty_v<T>
void Write(RoomByteWriter&, const T&) {}
// Applies just to types without data members. Once such a message gains a field, this overload and
// its Write no longer match, and the build fails until it has its own pair.
template <typename T>
    requires std::is_empty_v<T>
void Read(RoomByteReader&, T&) {}

// --- Operations
void Write(RoomByteWriter& w, const RoomOpConnect& o) {
    w.String(o.m_UserId);
    w.String(o.m_NickName);
    w.String(o.m_GameVersion);
}
void Read(RoomByteReader& r, RoomOpConnect& o) {
    o.m_UserId = r.String();
    o.m_NickName = r.String();
    o.m_GameVersion = r.String();
}
void Write(RoomByteWriter& w, const RoomOpCreateRoom& o) {
    w.String(o.m_Name);
    const RoomOptions& x = o.m_Options;
    w.I32(x.m_MaxPlayers);
    // One bit per option: open 1, visible 2, published user ids 4, buffered calls removed on leave
    // 8. The defaults of RoomOptions give 1 + 2 + 4 = 7.
    w.U8(static_cast<std::uint8_t>((x.m_IsOpen ? 1 : 0) | (x.m_IsVisible ? 2 : 0) | (x.m_PublishUserId ? 4 : 0) |
                                   (x.m_RemoveBufferedCallsOnLeave ? 8 : 0)));
    w.I32(x.m_EmptyRoomTtlMs);
    w.I32(x.m_PlayerTtlMs);
    WriteProperties(w, x.m_CustomProperties);
}
void Read(RoomByteReader& r, RoomOpCreateRoom& o) {
    o.m_Name = r.String();
    RoomOptions& x = o.m_Options;
    x.m_MaxPlayers = r.I32();
    const std::uint8_t flags = r.U8();
    // 15 is all four known bits together, so a message with an unknown option bit is refused
    // rather than read without it.
    if (flags > 15) throw RoomWireError("bad room option flags");
    x.m_IsOpen = flags & 1;
    x.m_IsVisible = flags & 2;
    x.m_PublishUserId = flags & 4;
    x.m_RemoveBufferedCallsOnLeave = flags & 8;
    x.m_EmptyRoomTtlMs = r.I32();
    x.m_PlayerTtlMs = r.I32();
    x.m_CustomProperties = ReadProperties(r);
}
void Write(RoomByteWriter& w, const RoomOpJoinRoom& o) { w.String(o.m_Name); }
void Read(RoomByteReader& r, RoomOpJoinRoom& o) { o.m_Name = r.String(); }
void Write(RoomByteWriter& w, const RoomOpLeaveRoom& o) { w.Bool(o.m_BecomeInactive); }
void Read(RoomByteReader& r, RoomOpLeaveRoom& o) { o.m_BecomeInactive = r.Bool(); }
void Write(RoomByteWriter& w, const RoomOpSetProperty& o) {
    w.String(o.m_Key);
    w.String(o.m_Value);
}
void Read(RoomByteReader& r, RoomOpSetProperty& o) {
    o.m_Key = r.String();
    o.m_Value = r.String();
}
void Write(RoomByteWriter& w, const RoomOpSetVisible& o) { w.Bool(o.m_Visible); }
void Read(RoomByteReader& r, RoomOpSetVisible& o) { o.m_Visible = r.Bool(); }
void Write(RoomByteWriter& w, const RoomOpInstantiate& o) { w.String(o.m_TemplateName); }
void Read(RoomByteReader& r, RoomOpInstantiate& o) { o.m_TemplateName = r.String(); }
void Write(RoomByteWriter& w, const RoomOpRpc& o) {
    w.I32(o.m_ViewId);
    w.U8(static_cast<std::uint8_t>(o.m_Target));
    w.String(o.m_Method);
    w.Bytes(o.m_Args);
}
void Read(RoomByteReader& r, RoomOpRpc& o) {
    o.m_ViewId = r.I32();
    o.m_Target = ReadTarget(r);
    o.m_Method = r.String();
    o.m_Args = r.Bytes();
}

void Write(RoomByteWriter& w, const RoomOpSetSeats& o) {
    // The reader applies the same limit, so a list that passes here is not refused there for its
    // length.
    if (o.m_UserIds.size() > kRoomMaxSeats) throw RoomWireError("too many seats");
    w.U16(static_cast<std::uint16_t>(o.m_UserIds.size()));
    for (const std::string& id : o.m_UserIds) w.String(id);
}
void Read(RoomByteReader& r, RoomOpSetSeats& o) {
    const std::uint16_t n = r.U16();
    if (n > kRoomMaxSeats) throw RoomWireError("too many seats");
    o.m_UserIds.clear();
    for (std::uint16_t i = 0; i < n; ++i) o.m_UserIds.push_back(r.String());
}

// --- Events
void Write(RoomByteWriter& w, const RoomEvDisconnected& e) { w.U8(static_cast<std::uint8_t>(e.m_Cause)); }
void Read(RoomByteReader& r, RoomEvDisconnected& e) {
    const std::uint8_t c = r.U8();
    // The bound is the last enumerator, as in the other enum readers here; a cause added behind it
    // would be refused until this line changes.
    if (c > static_cast<std::uint8_t>(RoomDisconnectCause::InvalidAuthentication))
        throw RoomWireError("unknown disconnect cause");
    e.m_Cause = static_cast<RoomDisconnectCause>(c);
}
void Write(RoomByteWriter& w, const RoomEvOpFailed& e) {
    w.U8(static_cast<std::uint8_t>(e.m_Op));
    w.I16(e.m_Code);
    w.String(e.m_Message);
}
void Read(RoomByteReader& r, RoomEvOpFailed& e) {
    const std::uint8_t op = r.U8();
    if (op > static_cast<std::uint8_t>(RoomFailedOp::JoinRandom)) throw RoomWireError("unknown operation");
    e.m_Op = static_cast<RoomFailedOp>(op);
    e.m_Code = r.I16();
    e.m_Message = r.String();
}
void Write(RoomByteWriter& w, const RoomEvJoinedRoom& e) {
    w.String(e.m_Name);
    w.I32(e.m_MaxPlayers);
    w.Bool(e.m_IsOpen);
    w.Bool(e.m_IsVisible);
    WriteProperties(w, e.m_Properties);
    if (e.m_Players.size() > 0xFFFF) throw RoomWireError("too many players");
    w.U16(static_cast<std::uint16_t>(e.m_Players.size()));
    for (const RoomPlayer& p : e.m_Players) WritePlayer(w, p);
    w.I32(e.m_MasterActor);
    w.I32(e.m_LocalActor);
}
void Read(RoomByteReader& r, RoomEvJoinedRoom& e) {
    e.m_Name = r.String();
    e.m_MaxPlayers = r.I32();
    e.m_IsOpen = r.Bool();
    e.m_IsVisible = r.Bool();
    e.m_Properties = ReadProperties(r);
    const std::uint16_t n = r.U16();
    // A loose bound, since a player takes at least six bytes: four for the actor number and one
    // for the length of each string. It still stops an impossible count before the loop starts.
    if (n > r.Remaining()) throw RoomWireError("message ends early");
    e.m_Players.clear();
    for (std::uint16_t i = 0; i < n; ++i) e.m_Players.push_back(ReadPlayer(r));
    e.m_MasterActor = r.I32();
    e.m_LocalActor = r.I32();
}
void Write(RoomByteWriter& w, const RoomEvPlayerJoined& e) { WritePlayer(w, e.m_Player); }
void Read(RoomByteReader& r, RoomEvPlayerJoined& e) { e.m_Player = ReadPlayer(r); }
void Write(RoomByteWriter& w, const RoomEvPlayerLeft& e) {
    w.I32(e.m_ActorNumber);
    w.I32(e.m_MasterActor);
}
void Read(RoomByteReader& r, RoomEvPlayerLeft& e) {
    e.m_ActorNumber = r.I32();
    e.m_MasterActor = r.I32();
}
void Write(RoomByteWriter& w, const RoomEvPropertyChanged& e) {
    w.String(e.m_Key);
    w.String(e.m_Value);
    WriteSender(w, e.m_Writer);
}
void Read(RoomByteReader& r, RoomEvPropertyChanged& e) {
    e.m_Key = r.String();
    e.m_Value = r.String();
    e.m_Writer = ReadSender(r);
}
void Write(RoomByteWriter& w, const RoomEvVisibilityChanged& e) {
    w.Bool(e.m_Visible);
    WriteSender(w, e.m_Writer);
}
void Read(RoomByteReader& r, RoomEvVisibilityChanged& e) {
    e.m_Visible = r.Bool();
    e.m_Writer = ReadSender(r);
}
void Write(RoomByteWriter& w, const RoomEvObjectCreated& e) {
    w.I32(e.m_Object.m_ViewId);
    w.String(e.m_Object.m_TemplateName);
    WriteSender(w, e.m_Object.m_Creator);
}
void Read(RoomByteReader& r, RoomEvObjectCreated& e) {
    e.m_Object.m_ViewId = r.I32();
    e.m_Object.m_TemplateName = r.String();
    e.m_Object.m_Creator = ReadSender(r);
}
void Write(RoomByteWriter& w, const RoomEvCall& e) {
    w.I32(e.m_ViewId);
    w.U8(static_cast<std::uint8_t>(e.m_Target));
    w.String(e.m_Method);
    w.Bytes(e.m_Args);
    // The fields before this one are laid out as in RoomOpRpc. The sender exists only in the
    // event, because the service stamps it and a client's operation has no place to claim one.
    WriteSender(w, e.m_Sender);
}
void Read(RoomByteReader& r, RoomEvCall& e) {
    e.m_ViewId = r.I32();
    e.m_Target = ReadTarget(r);
    e.m_Method = r.String();
    e.m_Args = r.Bytes();
    e.m_Sender = ReadSender(r);
}

void Write(RoomByteWriter& w, const RoomEvServiceFault& e) {
    w.U8(static_cast<std::uint8_t>(e.m_Fault));
    w.String(e.m_What);
}
void Read(RoomByteReader& r, RoomEvServiceFault& e) {
    const std::uint8_t f = r.U8();
    if (f > static_cast<std::uint8_t>(RoomServiceFault::CredentialsExpired)) throw RoomWireError("unknown service fault");
    e.m_Fault = static_cast<RoomServiceFault>(f);
    e.m_What = r.String();
}

template <typename Variant>
std::vector<std::uint8_t> EncodeVariant(const Variant& v) {
    RoomByteWriter w;
    // The variant index is the message kind, so the order of alternatives in RoomOp and RoomEvent
    // is part of the wire format. Inserting one in the middle renumbers those after it; both ends
    // must share the same list.
    w.U8(static_cast<std::uint8_t>(v.index()));
    std::visit([&](const auto& alt) { Write(w, alt); }, v);
    // The same limit as in DecodeVariant, so a message that leaves here is not refused for its
    // size there.
    if (w.Data().size() > kRoomMaxMessageBytes) throw RoomWireError("message too large");
    return std::move(w.Data());
}

template <typename Variant, std::size_t... I>
Variant ReadAlternative(RoomByteReader& r, std::size_t kind, std::index_sequence<I...>) {
    Variant out;
    // Turns the run-time kind into a compile-time alternative. For kind 2, indices 0 and 1 give
    // false, then index 2 creates that alternative, reads its fields in place and gives true,
    // which ends the chain. A kind past the last alternative leaves the result false.
    const bool known = ((kind == I ? (Read(r, out.template emplace<I>()), true) : false) || ...);
    if (!known) throw RoomWireError("unknown message kind " + std::to_string(kind));
    return out;
}

// Operations and events both number their kinds from 0, and nothing in the bytes tells them apart.
// The caller has to choose the decoder by the direction of the message.
template <typename Variant>
Variant DecodeVariant(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kRoomMaxMessageBytes) throw RoomWireError("message too large");
    RoomByteReader r(bytes);
    const std::uint8_t kind = r.U8();
    Variant out = ReadAlternative<Variant>(r, kind, std::make_index_sequence<std::variant_size_v<Variant>>{});
    r.ExpectEnd();
    return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeRoomOp(const RoomOp& op) { return EncodeVariant(op); }
// Throws RoomWireError on malformed input instead of returning a partial result, so a caller that
// takes bytes from a link has to catch it.
RoomOp DecodeRoomOp(std::span<const std::uint8_t> bytes) { return DecodeVariant<RoomOp>(bytes); }
std::vector<std::uint8_t> EncodeRoomEvent(const RoomEvent& event) { return EncodeVariant(event); }
RoomEvent DecodeRoomEvent(std::span<const std::uint8_t> bytes) { return DecodeVariant<RoomEvent>(bytes); }

}  // namespace plat
