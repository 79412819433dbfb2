// A room as one member sees it, rebuilt from the room's records in the order of its stream:
// members with actor numbers by order of entry, the master (the lowest actor present), the
// properties and visibility the master wrote, the room objects and the buffered log. Records
// before the member's own entry only build the state; at its entry it gets the room and the
// buffered log, in order, and from then on every change as an event.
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

class RoomReplica {
public:
    enum class Stage { Entering, Joined, Left };
    struct Member {
        int m_Actor = 0;
        std::string m_UserId;
        std::string m_NickName;
    };

    // Where the lines on dropped records go (the engine log when empty).
    using WarningSink = std::function<void(const std::string&)>;

    RoomReplica(std::string roomName, std::string localUserId, std::uint64_t joinToken, WarningSink warn = {});

    // The next record of the stream; `sender` is the user whose subject it came on. Events for
    // the local client are appended to `out`. A record that breaks the room's rules is dropped.
    void Apply(const std::string& sender, std::span<const std::uint8_t> bytes, std::vector<RoomEvent>& out);
    void Apply(const std::string& sender, const RoomRecord& record, std::vector<RoomEvent>& out);
    // A call that came on a member's direct subject, stamped as the room stands now; nullopt
    // when it is not to be delivered.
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

private:
    struct Logged {
        RoomEvent m_Event;  // RoomEvObjectCreated or RoomEvCall, sender as when it was sent
        int m_SenderActor = 0;
        bool m_IsObject = false;
    };

    void Enter(const std::string& userId, const std::string& nickName, std::uint64_t token, std::vector<RoomEvent>& out);
    void Remove(int actor, std::vector<RoomEvent>& out);
    RoomSender SenderOf(const Member& m) const;
    RoomSender Shown(RoomSender sender) const;
    RoomPlayer PlayerShown(const Member& m) const;
    RoomEvent Shown(const RoomEvent& event) const;
    void Drop(const std::string& sender, const char* why) const;

    void Warn(const std::string& line) const;
    std::optional<RoomRecord> Decode(const std::string& sender, std::span<const std::uint8_t> bytes,
                                     const char* what) const;

    std::string m_RoomName;
    std::string m_LocalUserId;
    WarningSink m_Warn;
    std::uint64_t m_JoinToken;
    Stage m_Stage = Stage::Entering;
    bool m_Created = false;
    RoomOptions m_Options;  // m_CustomProperties and m_IsVisible hold the current values
    std::vector<Member> m_Members;
    int m_LastActor = 0;
    int m_LocalActor = 0;
    int m_LastViewId = 0;
    std::set<int> m_ViewIds;
    std::vector<Logged> m_Log;
};

}  // namespace plat
