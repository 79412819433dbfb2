// Names of the room service on NATS and a user's permissions.
#include "platform/room/auth/RoomSubjects.h"

namespace plat::roomnats {

bool IsValidUserToken(std::string_view userId) {
    if (userId.empty() || userId.size() > 64) return false;
    for (char c : userId)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

bool IsValidIncarnation(std::string_view incarnation) {
    if (incarnation.size() != 17 || incarnation[0] != 'i') return false;
    for (char c : incarnation.substr(1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string HexOf(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

std::string DirectoryPrefix(std::string_view gameVersion) {
    std::string key(1, 'v');
    key += HexOf(gameVersion);
    key += '.';
    return key;
}

std::string DirectoryKey(std::string_view gameVersion, std::string_view roomName) {
    std::string key = DirectoryPrefix(gameVersion);
    key += 'r';
    key += HexOf(roomName);
    return key;
}

std::string StreamName(std::string_view incarnation) { return "QELR_" + std::string(incarnation); }

namespace {
std::string Subject(std::string_view inc, std::string_view kind, std::string_view tail) {
    return "qel." + std::string(inc) + "." + std::string(kind) + "." + std::string(tail);
}
}  // namespace

std::string LogSubject(std::string_view inc, std::string_view userId) { return Subject(inc, "log", userId); }
std::string LogSubjects(std::string_view inc) { return Subject(inc, "log", "*"); }
std::string DirectSubject(std::string_view inc, std::string_view userId) { return Subject(inc, "direct", userId); }
std::string DirectSubjects(std::string_view inc) { return Subject(inc, "direct", "*"); }
std::string PingSubject(std::string_view inc, std::string_view from, std::string_view to) {
    return Subject(inc, "ping", std::string(from) + "." + std::string(to));
}
std::string PingsTo(std::string_view inc, std::string_view to) { return Subject(inc, "ping", "*." + std::string(to)); }

std::string SenderOfSubject(std::string_view subject, std::string_view inc, std::string_view kind) {
    const std::string prefix = "qel." + std::string(inc) + "." + std::string(kind) + ".";
    if (subject.substr(0, prefix.size()) != prefix) return {};
    const std::string_view tail = subject.substr(prefix.size());
    return IsValidUserToken(tail) ? std::string(tail) : std::string();
}

NatsUserPermissions RoomUserPermissions(std::string_view userId) {
    const std::string u(userId);
    NatsUserPermissions p;
    p.m_PubAllow = {
        "qel.*.log." + u,
        "qel.*.direct." + u,
        "qel.*.ping." + u + ".*",
        std::string("$KV.") + kClockBucket + "." + u,
        std::string("$KV.") + kDirectoryBucket + ".>",
        std::string("$KV.") + kLeaseBucket + ".>",
        // The JetStream requests of the service: streams and consumers of rooms, reads of the buckets.
        "$JS.API.INFO",
        "$JS.API.STREAM.NAMES",
        "$JS.API.STREAM.CREATE.*",
        "$JS.API.STREAM.INFO.*",
        "$JS.API.STREAM.DELETE.*",
        "$JS.API.STREAM.MSG.GET.*",
        "$JS.API.DIRECT.GET.*",
        "$JS.API.DIRECT.GET.*.>",
        "$JS.API.CONSUMER.CREATE.*",
        "$JS.API.CONSUMER.CREATE.*.>",
        "$JS.API.CONSUMER.DELETE.*.*",
        "$JS.API.CONSUMER.INFO.*.*",
        "$JS.FC.>",
    };
    // The buckets themselves stay.
    for (const char* bucket : {kDirectoryBucket, kLeaseBucket, kClockBucket})
        p.m_PubDeny.push_back(std::string("$JS.API.STREAM.DELETE.KV_") + bucket);
    // Direct calls of any room, liveness questions to this user only, and replies.
    p.m_SubAllow = {"qel.*.direct.*", "qel.*.ping.*." + u, "_INBOX.>"};
    p.m_MaxResponses = 1;
    return p;
}

}  // namespace plat::roomnats
