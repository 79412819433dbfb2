// A room service of one's own for tests and benchmarks: a new operator-mode deployment (keys,
// JWTs, configuration) in a new temporary folder, a nats-server storing there and listening on a
// free loopback port, and room authority instances in this process. The server can be stopped
// (or killed) and started again on the same port and store; authorities can be added, stopped
// and crashed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/room/auth/NatsDeployment.h"
#include "platform/room/authority/RoomAuthority.h"

namespace plat {

struct NatsTestServerOptions {
    int m_Authorities = 1;             // instances started with the server
    RoomAuthorityTimings m_Timings;    // theirs
    const WallClock* m_Clock = nullptr;  // their room clock
};

class NatsTestServer {
public:
    // Starts the server and the authorities; throws std::runtime_error with the server's log when
    // they do not come up.
    explicit NatsTestServer(NatsTestServerOptions options = {});
    ~NatsTestServer();
    NatsTestServer(const NatsTestServer&) = delete;
    NatsTestServer& operator=(const NatsTestServer&) = delete;

    const std::string& Url() const { return m_Url; }
    const NatsDeployment& Deployment() const { return m_Deployment; }
    const std::filesystem::path& Folder() const { return m_Folder; }
    // Credentials for `userId` as a login gives them (the game server's signer, NatsUserSigner).
    NatsUserCredentials Credentials(const std::string& userId, std::int64_t lifetimeSeconds = 3600) const;

    void Stop();  // the server ends in an orderly way (SIGTERM)
    void Kill();  // the server process is killed (SIGKILL)
    void Start();  // again, on the same port and store
    bool Running() const { return m_Pid > 0; }

    // A new authority instance; throws when it does not start.
    RoomAuthority& AddAuthority();
    RoomAuthority& Authority(std::size_t i) { return *m_Authorities.at(i); }
    std::size_t Authorities() const { return m_Authorities.size(); }

private:
    void Launch();
    void End(int signal);

    NatsTestServerOptions m_TestOptions;
    std::filesystem::path m_Folder;
    NatsDeployment m_Deployment;
    NatsServerOptions m_Options;
    std::string m_Url;
    pid_t m_Pid = -1;
    std::vector<std::unique_ptr<RoomAuthority>> m_Authorities;
};

}  // namespace plat
