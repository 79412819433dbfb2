// Names of the room service on NATS and the permissions of its identities.
#include "platform/room/auth/RoomSubjects.h"

namespace plat::roomnats {

namespace {
// Builds the service's keys and subjects, parses them back and derives each identity's permissions
// from the same layout. A player publishes under a subject ending in its user id, the parsers
// recover that id from the subject, and answers and records go out below qel.ev.<uid>. The
// builders insert their arguments as given, so ids, incarnations and links have to pass the
// IsValid checks first; the parsers apply the user and incarnation checks themselves. A change to
// one subject shape has to be made in its builder, its parser and the permissions together.
bool AllOf(std::string_view s, bool (*ok)(char)) {
    for (char c : s)
        if (!ok(c)) return false;
    return true;
}
// Leaves out '.', '*', '>' and spaces, so an id stays one literal token of a subject.
bool UserChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
bool LowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool LinkChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// The tokens of a subject split at dots (no empty token allowed).
bool SplitTokens(std::string_view s, std::string_view* out, int n) {
    // With n = 3, "qel.lobby" fails at the second token for want of a dot, and "qel.lobby.7.x"
    // fails at the last because "7.x" still holds one. On failure, out may be partly filled.
    for (int i = 0; i < n; ++i) {
        const std::size_t dot = s.find('.');
        const std::string_view t = i + 1 < n ? s.substr(0, dot) : s;
        if (t.empty() || (i + 1 < n && dot == std::string_view::npos) || (i + 1 == n && s.find('.') != std::string_view::npos))
            return false;
        out[i] = t;
        if (i + 1 < n) s.remove_prefix(dot + 1);
    }
    return true;
}
}  // namespace

bool IsValidUserToken(std::string_view userId) {
    return !userId.empty() && userId.size() <= 64 && AllOf(userId, UserChar);
}

bool IsValidIncarnation(std::string_view incarnation) {
    // The size test comes first, so an empty text is never indexed.
    return incarnation.size() == 17 && incarnation[0] == 'i' && AllOf(incarnation.substr(1), LowerHex);
}

bool IsValidLinkToken(std::string_view token) { return !token.empty() && token.size() <= 32 && AllOf(token, LinkChar); }

std::string HexOf(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so that a byte of 0x80 or more shifts down to 8..15 instead of a negative index.
    for (unsigned char c : bytes) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

// Version "1.2" becomes "v312e32.": hex hides the dot inside it. The closing dot keeps the prefix
// of version "1", "v31.", from matching that key.
std::string DirectoryPrefix(std::string_view gameVersion) {
    std::string key(1, 'v');
    key += HexOf(gameVersion);
    key += '.';
    return key;
}

std::string DirectoryKey(std::string_view gameVersion, std::string_view roomName) {
    std::string key = DirectoryPrefix(gameVersion);
    // The letter keeps the second token non-empty even for an empty room name.
    key += 'r';
    key += HexOf(roomName);
    return key;
}

std::optional<std::string> RoomNameOfKey(std::string_view key) {
    // Hex digits include neither '.' nor 'r', so in a key from DirectoryKey the first ".r" is the
    // separator.
    const std::size_t dot = key.find(".r");
    if (key.empty() || key[0] != 'v' || dot == std::string_view::npos) return std::nullopt;
    const std::string_view hex = key.substr(dot + 2);
    // An even length keeps hex[i + 1] in range, and lower-case digits alone make the two-way
    // nibble below enough: "6f" gives 6 * 16 + 15 = 111, 'o'.
    if (hex.size() % 2 || !AllOf(hex, LowerHex)) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        out.push_back(static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    }
    return out;
}

std::string InstanceKey(std::string_view instance) { return "n." + std::string(instance); }

std::string StreamName(std::string_view incarnation) { return "QELR_" + std::string(incarnation); }
std::string LogSubject(std::string_view inc, std::string_view userId) {
    return "qel." + std::string(inc) + ".log." + std::string(userId);
}
std::string LogSubjects(std::string_view inc) { return "qel." + std::string(inc) + ".log.*"; }
std::string ServiceSubject(std::string_view inc) { return "qel." + std::string(inc) + ".svc"; }

std::optional<std::string> SenderOfRecord(std::string_view subject, std::string_view inc) {
    // The empty string cannot be mistaken for a member, because an empty user token is refused
    // below.
    if (subject == ServiceSubject(inc)) return std::string();
    const std::string prefix = "qel." + std::string(inc) + ".log.";
    if (subject.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view tail = subject.substr(prefix.size());
    // A valid token has no dot, so a deeper subject such as "qel.<inc>.log.7.x" is refused here.
    if (!IsValidUserToken(tail)) return std::nullopt;
    return std::string(tail);
}

std::string LobbySubject(std::string_view userId) { return "qel.lobby." + std::string(userId); }
std::string RoomInSubject(std::string_view inc, std::string_view userId) {
    return "qel.in." + std::string(inc) + "." + std::string(userId);
}
std::string RoomInSubjects(std::string_view inc) { return "qel.in." + std::string(inc) + ".*"; }

std::string UserOfLobbySubject(std::string_view subject) {
    std::string_view t[3];
    if (!SplitTokens(subject, t, 3) || t[0] != "qel" || t[1] != "lobby" || !IsValidUserToken(t[2])) return {};
    return std::string(t[2]);
}

std::optional<std::pair<std::string, std::string>> ParseRoomInSubject(std::string_view subject) {
    std::string_view t[4];
    // SplitTokens has to run first: it fills the tokens that the other tests read.
    if (!SplitTokens(subject, t, 4) || t[0] != "qel" || t[1] != "in" || !IsValidIncarnation(t[2]) ||
        !IsValidUserToken(t[3]))
        return std::nullopt;
    return std::make_pair(std::string(t[2]), std::string(t[3]));
}

std::string AnswerSubject(std::string_view userId, std::string_view link) {
    return "qel.ev." + std::string(userId) + "." + std::string(link) + ".a";
}
std::string DeliverySubject(std::string_view userId, std::string_view link, std::uint64_t joinToken) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s = "qel.ev." + std::string(userId) + "." + std::string(link) + ".s";
    // Runs from the top four bits down and always writes 16 digits: token 10 ends in
    // "s000000000000000a".
    for (int i = 15; i >= 0; --i) s.push_back(kHex[(joinToken >> (4 * i)) & 15]);
    return s;
}

NatsUserPermissions RoomUserPermissions(std::string_view userId) {
    const std::string u(userId);
    NatsUserPermissions p;
    // The wildcard covers the incarnation only; the last token is fixed to the player's id, which
    // is what lets the authority read the sender from the subject. An id of "*" would open it to
    // every user, so the id must be validated beforehand.
    p.m_PubAllow = {LobbySubject(u), "qel.in.*." + u};
    p.m_SubAllow = {"qel.ev." + u + ".>"};
    // The default is 1; zero keeps "resp" out of the user's JWT.
    p.m_MaxResponses = 0;
    p.m_MaxPayload = kPlayerMaxPayload;
    p.m_MaxSubscriptions = kPlayerMaxSubscriptions;
    return p;
}

NatsUserPermissions RoomAuthorityPermissions() {
    NatsUserPermissions p;
    p.m_PubAllow = {">"};
    p.m_SubAllow = {">"};
    p.m_MaxResponses = 0;
    return p;
}

NatsUserPermissions RoomSystemPermissions(std::string_view gameAccountPublicKey) {
    const std::string acc(gameAccountPublicKey);
    NatsUserPermissions p;
    p.m_PubAllow = {"$SYS.REQ.SERVER.*.CONNZ", "$SYS.REQ.SERVER.PING.CONNZ"};
    // The inbox subjects receive the replies to the CONNZ requests allowed above.
    p.m_SubAllow = {"$SYS.ACCOUNT." + acc + ".CONNECT", "$SYS.ACCOUNT." + acc + ".DISCONNECT", "_INBOX.>"};
    p.m_MaxResponses = 0;
    return p;
}

}  // namespace plat::roomnats
