// Directory entries and the server's connection events and lists, read defensively.
#include "platform/room/authority/RoomDirectory.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/room/auth/NatsJwt.h"
#include "platform/room/auth/RoomSubjects.h"
#include "platform/room/nats/RoomReplica.h"

namespace plat {

namespace {
using json = nlohmann::json;

// An integer of the JSON (never a fraction or an exponent form) within [lo, hi].
template <typename T>
bool Integer(const json& j, const char* key, T lo, T hi, T& out) {
    const auto it = j.find(key);
    if (it == j.end()) return false;
    // The JSON library marks an integer literal without a minus sign as unsigned and a negative
    // one as signed, so the two are read on separate paths.
    if (it->is_number_unsigned()) {
        const std::uint64_t v = it->get<std::uint64_t>();
        // Beyond int64 the cast below would wrap: 18446744073709551615 would become -1. The bounds
        // are compared as int64 too, so callers with an unsigned T must pass a `hi` of at most the
        // int64 maximum.
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        const auto s = static_cast<std::int64_t>(v);
        if (s < static_cast<std::int64_t>(lo) || s > static_cast<std::int64_t>(hi)) return false;
        out = static_cast<T>(s);
        return true;
    }
    // Besides fractions and exponent forms, this refuses literals too large for 64 bits, which the
    // parser turns into floating-point numbers.
    if (!it->is_number_integer()) return false;
    const std::int64_t v = it->get<std::int64_t>();
    if (v < static_cast<std::int64_t>(lo) || v > static_cast<std::int64_t>(hi)) return false;
    out = static_cast<T>(v);
    return true;
}

bool Flag(const json& j, const char* key, bool& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

bool Text(const json& j, const char* key, std::string& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

constexpr std::int64_t kMaxTimeMs = std::int64_t(1) << 52;  // far beyond any clock reading

// Sixteen lowercase digits, highest first and with leading zeros kept: 31 becomes
// "000000000000001f". ParseRoomEntry accepts no other length or case. As text, a token with its
// top bit set survives the round trip, whereas Integer would refuse it as a number.
std::string TokenText(std::uint64_t v) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 15; i >= 0; --i) s.push_back(kHex[(v >> (4 * i)) & 15]);
    return s;
}
}  // namespace

bool RoomEntry::Lists(const std::string& userId) const {
    return std::find(m_Members.begin(), m_Members.end(), userId) != m_Members.end();
}

// The closed mark wins even over listed members; otherwise one member keeps the room alive
// whatever the clock says. With a time to live of 30000 and empty since 1000000, the room is over
// at 1030000 but not at 1029999. A time to live of 0 ends it as soon as it is empty.
bool RoomEntry::Over(std::int64_t roomNowMs) const {
    if (m_Closed) return true;
    if (!m_Members.empty()) return false;
    // Both times are within [0, 2^52] when parsed, so the difference cannot overflow.
    return m_TtlMs <= 0 || roomNowMs - m_EmptySinceMs >= m_TtlMs;
}

// ParseRoomEntry requires every key written here with the same name and type, so the two change
// together. Nothing is validated on the way out, and dump() throws on a string that is not valid
// UTF-8.
std::string DumpRoomEntry(const RoomEntry& e) {
    return json{{"inc", e.m_Incarnation},       {"max", e.m_MaxPlayers},     {"open", e.m_Open},
                {"visible", e.m_Visible},       {"ttl", e.m_TtlMs},          {"members", e.m_Members},
                {"empty_since", e.m_EmptySinceMs}, {"created", e.m_CreatedMs}, {"closed", e.m_Closed},
                {"started", e.m_Started},       {"owner", e.m_Owner},        {"creator", e.m_Creator},
                {"token", TokenText(e.m_CreatorToken)}}
        .dump();
}

std::optional<RoomEntry> ParseRoomEntry(const std::string& text) {
    // With exceptions switched off, malformed text yields a discarded value, which is not an
    // object, so the next test covers both bad text and a wrong top-level type.
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    RoomEntry e;
    if (!Text(j, "inc", e.m_Incarnation) || !roomnats::IsValidIncarnation(e.m_Incarnation)) return std::nullopt;
    if (!Integer(j, "max", 0, RoomLimits::kMaxPlayers, e.m_MaxPlayers)) return std::nullopt;
    if (!Flag(j, "open", e.m_Open) || !Flag(j, "visible", e.m_Visible) || !Flag(j, "closed", e.m_Closed) ||
        !Flag(j, "started", e.m_Started))
        return std::nullopt;
    if (!Integer(j, "ttl", 0, std::numeric_limits<int>::max(), e.m_TtlMs)) return std::nullopt;
    if (!Integer(j, "empty_since", std::int64_t(0), kMaxTimeMs, e.m_EmptySinceMs) ||
        !Integer(j, "created", std::int64_t(0), kMaxTimeMs, e.m_CreatedMs))
        return std::nullopt;
    if (!Text(j, "owner", e.m_Owner) || !IsValidInstanceName(e.m_Owner)) return std::nullopt;
    std::string token;
    if (!Text(j, "creator", e.m_Creator) || !roomnats::IsValidUserToken(e.m_Creator) || !Text(j, "token", token) ||
        token.size() != 16)
        return std::nullopt;
    // Each digit shifts the earlier ones up by four bits, so "1f" at the end adds 1 * 16 + 15 =
    // 31. Sixteen digits fill the 64 bits exactly, which is why the length is checked first.
    for (char c : token) {
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) return std::nullopt;
        e.m_CreatorToken = (e.m_CreatorToken << 4) | static_cast<std::uint64_t>(v);
    }
    // The size is bounded before anything is copied. The bound is the general player limit, not
    // this entry's own maximum, and the array's order is kept because it is the order of
    // admission.
    const auto members = j.find("members");
    if (members == j.end() || !members->is_array() || members->size() > RoomLimits::kMaxPlayers) return std::nullopt;
    for (const json& m : *members) {
        if (!m.is_string() || !roomnats::IsValidUserToken(m.get<std::string>())) return std::nullopt;
        e.m_Members.push_back(m.get<std::string>());
    }
    return e;
}

bool IsValidInstanceName(const std::string& name) {
    if (name.empty() || name.size() > 32) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

std::optional<RoomConnectionRef> ParseDisconnectEvent(const std::string& text) {
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    const auto server = j.find("server");
    const auto client = j.find("client");
    if (server == j.end() || client == j.end() || !server->is_object() || !client->is_object()) return std::nullopt;
    RoomConnectionRef ref;
    // Client ids are numbered per server, so a reference needs both parts; an empty server id or a
    // client id of 0 is refused.
    if (!Text(*server, "id", ref.m_ServerId) || ref.m_ServerId.empty() ||
        !Integer(*client, "id", std::uint64_t(1), std::uint64_t(std::numeric_limits<std::int64_t>::max()), ref.m_ClientId))
        return std::nullopt;
    return ref;
}

std::optional<ConnectionList> ParseConnectionList(const std::string& text) {
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    const auto data = j.find("data");
    if (data == j.end() || !data->is_object()) return std::nullopt;
    ConnectionList list;
    constexpr std::uint64_t kMax = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (!Text(*data, "server_id", list.m_ServerId) || !Integer(*data, "total", std::uint64_t(0), kMax, list.m_Total) ||
        !Integer(*data, "offset", std::uint64_t(0), kMax, list.m_Offset))
        return std::nullopt;
    const auto conns = data->find("connections");
    // The total is still returned with the empty list, so a caller can tell an empty page from a
    // server without connections.
    if (conns == data->end()) return list;  // none
    if (!conns->is_array()) return std::nullopt;
    for (const json& c : *conns) {
        // One unreadable connection refuses the whole list, since a list with a gap could make a
        // live connection look closed.
        if (!c.is_object()) return std::nullopt;
        std::uint64_t cid = 0;
        if (!Integer(c, "cid", std::uint64_t(1), kMax, cid)) return std::nullopt;
        std::string user;
        std::string jwt;
        // Failing to find a name is no reason to refuse: the connection is still listed, with an
        // empty user.
        if (Text(c, "jwt", jwt)) {
            // The server signed this user in with that JWT; its name is the user id.
            const std::size_t a = jwt.find('.'), b = a == std::string::npos ? a : jwt.find('.', a + 1);
            // The claims lie between the first two dots: in "aa.bb.cc", a is 2 and b is 5, giving
            // "bb". Without a first dot, b takes over npos, so this one test covers both missing
            // dots.
            if (b != std::string::npos) {
                if (const auto claims = Base64UrlDecode(std::string_view(jwt).substr(a + 1, b - a - 1))) {
                    const json cl = json::parse(std::string(claims->begin(), claims->end()), nullptr, false);
                    if (cl.is_object()) Text(cl, "name", user);
                }
            }
        }
        // A connection id repeated within the list keeps the later user.
        list.m_Users[cid] = user;
    }
    return list;
}

}  // namespace plat
