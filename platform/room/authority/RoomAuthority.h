// One instance of the room authority on nats-server: its privileged user of the game account
// (streams, consumers, the buckets, every room subject), its user of the system account (the
// server's connection events and lists), and a worker thread that runs RoomAuthorityCore on what
// arrives. Several instances share one server or cluster: lobby requests go to any of them (a
// queue group), each room to the instance that keeps it (named in its directory entry), and an
// instance whose sign of life stops has its rooms taken over by the others.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Clock.h"
#include "platform/room/auth/NatsDeployment.h"
#include "platform/room/authority/RoomAuthorityCore.h"

namespace plat {

struct RoomAuthoritySettings {
    std::string m_Url;                         // "nats://host:port", or several separated by commas
    NatsUserCredentials m_Credentials;         // its user of the game account
    NatsUserCredentials m_SystemCredentials;   // its user of the system account
    std::string m_AccountPublicKey;            // the game account (whose connections it follows)
    std::string m_RenewalSignerSeed;           // signs renewed player credentials; empty: none
    std::string m_Instance;                    // empty: a new random name
    const WallClock* m_Clock = nullptr;        // the room clock (time to live, grace); null: the process clock
    RoomAuthorityTimings m_Timings;
};

// The settings of an instance from a deployment folder (authority-signer.seed, system-signer.seed,
// account.pub, system.pub): it signs its own two users. nullopt with `error` set when the folder
// does not hold them.
std::optional<RoomAuthoritySettings> RoomAuthorityFromDeployment(const std::filesystem::path& dir,
                                                                 const std::string& url, std::string& error);

class RoomAuthority {
public:
    explicit RoomAuthority(RoomAuthoritySettings settings);
    // Stop() when still running.
    ~RoomAuthority();
    RoomAuthority(const RoomAuthority&) = delete;
    RoomAuthority& operator=(const RoomAuthority&) = delete;

    // Connects, makes the buckets when missing and starts serving; false with `error` set.
    bool Start(std::string& error);
    // An orderly end: its rooms are given up and its sign of life removed, so that another
    // instance takes them over at once.
    void Stop();
    // Ends like a process that is killed: connections dropped, nothing said to anyone.
    void Crash();
    const std::string& Instance() const;
    std::size_t OwnedRooms() const;

    class Worker;

private:
    std::unique_ptr<Worker> m_Worker;
};

}  // namespace plat
