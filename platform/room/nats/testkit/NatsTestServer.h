// A nats-server of one's own for tests and benchmarks: a new operator-mode deployment (keys,
// JWTs, configuration) in a new temporary folder, JetStream storing there, listening on a free
// loopback port; it can be stopped and started again on the same port and store.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

#include "platform/room/auth/NatsDeployment.h"

namespace plat {

class NatsTestServer {
public:
    // Starts the server; throws std::runtime_error with the server's log when it does not come up.
    NatsTestServer();
    ~NatsTestServer();
    NatsTestServer(const NatsTestServer&) = delete;
    NatsTestServer& operator=(const NatsTestServer&) = delete;

    const std::string& Url() const { return m_Url; }
    const NatsDeployment& Deployment() const { return m_Deployment; }
    const std::filesystem::path& Folder() const { return m_Folder; }
    // Credentials for `userId` from the deployment's user signer.
    NatsUserCredentials Credentials(const std::string& userId, std::int64_t lifetimeSeconds = 3600) const;

    void Stop();
    void Start();  // again, on the same port and store
    bool Running() const { return m_Pid > 0; }

private:
    void Launch();

    std::filesystem::path m_Folder;
    NatsDeployment m_Deployment;
    NatsServerOptions m_Options;
    std::string m_Url;
    pid_t m_Pid = -1;
};

}  // namespace plat
