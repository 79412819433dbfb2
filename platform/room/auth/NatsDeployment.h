// One operator-mode deployment of the room service on nats-server: the operator, the system
// account and the game account with its user-signing key, the server configuration that trusts
// them, and the signer that issues a short-lived user JWT for one user id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/room/auth/NKeys.h"

namespace plat {

struct NatsDeployment {
    NKey m_Operator;
    NKey m_SystemAccount;
    NKey m_Account;        // the game's account: every player is a user of it
    NKey m_AccountSigner;  // signs the users; the only secret the game server holds
    std::string m_OperatorJwt;
    std::string m_SystemAccountJwt;
    std::string m_AccountJwt;

    static NatsDeployment Generate(std::int64_t nowUnix);
};

struct NatsServerOptions {
    std::string m_Host = "127.0.0.1";
    int m_Port = 4222;  // -1: any free port (read it from the ports file)
    std::filesystem::path m_StoreDir;  // JetStream's files
    std::filesystem::path m_OperatorJwtFile;
    std::int64_t m_MaxMemoryBytes = 256ll << 20;
    std::int64_t m_MaxFileBytes = 1ll << 30;
};

// The nats-server configuration: operator mode with both accounts preloaded, JetStream on.
std::string NatsServerConfigText(const NatsDeployment& deployment, const NatsServerOptions& options);

// Writes operator.jwt, nats-server.conf and account-signer.seed (owner-only) into `dir`, filling
// the option's file names; the store folder defaults to dir/jetstream. Throws on a write error.
void WriteNatsDeployment(const std::filesystem::path& dir, const NatsDeployment& deployment,
                         NatsServerOptions& options);

// What a client needs to connect as one user: its JWT and its nkey seed.
struct NatsUserCredentials {
    std::string m_Jwt;
    std::string m_Seed;
    std::int64_t m_ExpiresUnix = 0;
};

// Issues user JWTs for the game account, bound to the room subjects of each user id.
class NatsUserSigner {
public:
    // `signerSeed` is the account's user-signing seed, `accountPublicKey` the account itself.
    // Throws NKeyError when the seed is not an account seed.
    NatsUserSigner(std::string_view signerSeed, std::string accountPublicKey);

    // Fresh credentials for `userId` valid until now + lifetime; nullopt for an id that cannot
    // stand in a subject.
    std::optional<NatsUserCredentials> Issue(const std::string& userId, std::int64_t nowUnix,
                                             std::int64_t lifetimeSeconds) const;
    const std::string& AccountPublicKey() const { return m_Account; }

private:
    NKey m_Signer;
    std::string m_Account;
};

}  // namespace plat
