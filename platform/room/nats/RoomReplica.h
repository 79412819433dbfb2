// A room rebuilt from its records in the order of its stream: members with actor numbers by order
// of entry, the master (the lowest actor present), the properties and visibility the master
// wrote, the room objects, the buffered log and the seats of the match once it started. The same
// rules decide, at the room authority, which operations become records and, at every member,
// which records count, so both see one room.
//
// A member's replica: records before its own entry only build the state; at its entry it gets the
// room and the buffered log, in order, and from then on every change as an event. The authority's
// replica (no local user) keeps the state only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/room/RoomWire.h"
#include "platform/room/nats/RoomRecords.h"

namespace plat {

// What one room may hold, so that a joiner's first event and every member's memory stay bounded.
namespace RoomLimits {
constexpr std::size_t kMaxProperties = 64;
constexpr std::size_t kMaxPropertyBytes = 32 << 10;  // keys and values together
constexpr std::size_t kMaxObjects = 64;
constexpr std::size_t kMaxRoomNameBytes = 256;
constexpr std::size_t kMaxNickNameBytes = 256;
constexpr int kMaxPlayers = 255;
// The history: the stream holds at most kMaxRecords; calls and writes stop kMembershipReserve
// records and kMaxStoredBytes of payload earlier, so that entries and leaves always fit.
constexpr std::int64_t kMaxRecords = 500000;
constexpr std::int64_t kMembershipReserve = 20000;
constexpr std::int64_t kMaxStoredBytes = 32ll << 20;
}  // namespace RoomLimits

class RoomReplica {
public:
    enum class Stage { Entering, Joined, Left };
    struct Member {
        int m_Actor = 0;
        std::string m_UserId;
        std::string m_NickName;
        std::uint64_t m_JoinToken = 0;
        std::string m_LinkToken;
        std::uint32_t m_LastSeq = 0;  // the number of the member's last stored operation
    };

    // Where the lines on dropped records go (the engine log when empty).
    using WarningSink = std::function<void(const std::string&)>;

    // `localUserId` empty: the authority's replica, which never enters and keeps no buffered log.
    RoomReplica(std::string roomName, std::string localUserId, std::uint64_t joinToken, WarningSink warn = {});

    // The next stored record of the stream (as EncodeStoredRecord wrote it); `sender` is the
    // user whose subject it came on, "" for the service's own. Events for the local client are
    // appended to `out`. A record that breaks the room's rules is dropped with a warning.
    void Apply(const std::string& sender, std::span<const std::uint8_t> bytes, std::vector<RoomEvent>& out);
    void Apply(const std::string& sender, const StoredRoomRecord& stored, std::size_t bytes, std::vector<RoomEvent>& out);
    // Why the record would be dropped, or nullopt when it would count (`bytes`: its stored size).
    std::optional<std::string> Refusal(const std::string& sender, const RoomRecord& record, std::size_t bytes) const;
    // A call that came relayed from a member, stamped as the room stands now; nullopt when it is
    // not to be delivered.
    std::optional<RoomEvCall> Direct(const std::string& sender, std::span<const std::uint8_t> bytes) const;

    Stage GetStage() const { return m_Stage; }
    bool Created() const { return m_Created; }
    const RoomOptions& Options() const { return m_Options; }
    int LocalActor() const { return m_LocalActor; }
    int MasterActor() const { return m_Members.empty() ? 0 : m_Members.front().m_Actor; }
    bool LocalIsMaster() const { return m_Stage == Stage::Joined && MasterActor() == m_LocalActor; }
    // Present members in actor order.
    const std::vector<Member>& Members() const { return m_Members; }
    const Member* MemberOfUser(const std::string& userId) const;
    const Member* MemberOfActor(int actor) const;
    // The seats of the started match, once the master sent its start or named them (the later
    // naming holds).
    const std::optional<std::vector<std::string>>& StartSeats() const { return m_StartSeats; }
    std::int64_t Records() const { return m_Records; }
    std::int64_t StoredBytes() const { return m_StoredBytes; }
    const std::set<int>& ViewIds() const { return m_ViewIds; }

private:
    struct Logged {
        RoomEvent m_Event;  // RoomEvObjectCreated or RoomEvCall, sender as when it was sent
        int m_SenderActor = 0;
        bool m_IsObject = false;
    };

    void Enter(const std::string& userId, const std::string& nickName, std::uint64_t token, const std::string& link,
               std::vector<RoomEvent>& out);
    void Remove(int actor, std::vector<RoomEvent>& out);
    RoomSender SenderOf(const Member& m) const;
    RoomSender Shown(RoomSender sender) const;
    RoomPlayer PlayerShown(const Member& m) const;
    RoomEvent Shown(const RoomEvent& event) const;
    void Drop(const std::string& sender, const std::string& why) const;

    void Warn(const std::string& line) const;

    std::string m_RoomName;
    std::string m_LocalUserId;
    WarningSink m_Warn;
    std::uint64_t m_JoinToken;
    bool m_KeepLog;
    Stage m_Stage = Stage::Entering;
    bool m_Created = false;
    RoomOptions m_Options;  // m_CustomProperties and m_IsVisible hold the current values
    std::vector<Member> m_Members;
    int m_LastActor = 0;
    int m_LocalActor = 0;
    int m_LastViewId = 0;
    std::set<int> m_ViewIds;
    std::vector<Logged> m_Log;
    std::optional<std::vector<std::string>> m_StartSeats;
    std::int64_t m_Records = 0;
    std::int64_t m_StoredBytes = 0;
};

// The size the properties take against RoomLimits::kMaxPropertyBytes.
std::size_t RoomPropertyBytes(const std::map<std::string, std::string>& properties);

}  // namespace plat
