// One operator-mode deployment of the room service on nats-server: the operator, the system
// account and the game account with their signing keys, the limits the server holds the game
// account to, the server configuration that trusts them, and the signers that issue credentials.
//
// Three secrets, each held by one party: the game server's login signer (players' credentials at
// login), the room authority's signer (its own user, and renewals of the credentials of players
// in its rooms) and the authority's system signer (its user of the system account, which hears
// the server's connection events).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/room/auth/NKeys.h"
#include "platform/room/auth/NatsJwt.h"

namespace plat {

// The game account's share of the server, set in its account JWT and enforced by the server.
NatsAccountLimits RoomAccountLimits(std::int64_t diskBytes);

struct NatsDeployment {
    NKey m_Operator;
    NKey m_SystemAccount;
    NKey m_Account;          // the game's account: every player and the authority are users of it
    NKey m_AccountSigner;    // signs the players at login; the game server's secret
    NKey m_AuthoritySigner;  // signs the authority's own user and renewed player credentials
    NKey m_SystemSigner;     // signs the authority's user of the system account
    std::string m_OperatorJwt;
    std::string m_SystemAccountJwt;
    std::string m_AccountJwt;

    static NatsDeployment Generate(std::int64_t nowUnix, std::int64_t accountDiskBytes = 900ll << 20);
};

struct NatsServerOptions {
    std::string m_Host = "127.0.0.1";
    int m_Port = 4222;  // -1: any free port (read it from the ports file)
    std::filesystem::path m_StoreDir;  // JetStream's files
    std::filesystem::path m_OperatorJwtFile;
    std::int64_t m_MaxMemoryBytes = 256ll << 20;
    std::int64_t m_MaxFileBytes = 1ll << 30;
    int m_PingIntervalSeconds = 10;  // the server asks every client this often; two unanswered close it
};

// The nats-server configuration: operator mode with both accounts preloaded, JetStream on.
std::string NatsServerConfigText(const NatsDeployment& deployment, const NatsServerOptions& options);

// Writes into `dir`: operator.jwt, nats-server.conf, account.pub and system.pub, and the three
// signer seeds with owner-only rights (account-signer.seed for the game server,
// authority-signer.seed and system-signer.seed for the room authority); fills the option's file
// names; the store folder defaults to dir/jetstream. Throws on a write error.
void WriteNatsDeployment(const std::filesystem::path& dir, const NatsDeployment& deployment,
                         NatsServerOptions& options);

// What a client needs to connect as one user: its JWT and its nkey seed.
struct NatsUserCredentials {
    std::string m_Jwt;
    std::string m_Seed;
    std::int64_t m_ExpiresUnix = 0;  // 0: they do not expire
};

// Issues user JWTs for the game account, bound to the room subjects of each user id.
class NatsUserSigner {
public:
    // `signerSeed` is one of the account's signing seeds, `accountPublicKey` the account itself.
    // Throws NKeyError when the seed is not an account seed.
    NatsUserSigner(std::string_view signerSeed, std::string accountPublicKey);

    // Fresh credentials for `userId` valid until now + lifetime; nullopt for an id that cannot
    // stand in a subject.
    std::optional<NatsUserCredentials> Issue(const std::string& userId, std::int64_t nowUnix,
                                             std::int64_t lifetimeSeconds) const;
    // A new JWT for a key the user holds already (its seed never travels); nullopt as Issue, or
    // for a text that is not a user's public key.
    std::optional<NatsUserCredentials> Renew(const std::string& userId, const std::string& userPublicKey,
                                             std::int64_t nowUnix, std::int64_t lifetimeSeconds) const;
    const std::string& AccountPublicKey() const { return m_Account; }
    const std::string& SignerPublicKey() const { return m_Signer.PublicKey(); }

private:
    NKey m_Signer;
    std::string m_Account;
};

// The authority's own users: one of the game account (signed by the authority signer) and one of
// the system account (signed by the system signer); neither expires. Throw NKeyError on bad seeds.
NatsUserCredentials IssueAuthorityUser(std::string_view authoritySignerSeed, const std::string& accountPublicKey,
                                       const std::string& name, std::int64_t nowUnix);
NatsUserCredentials IssueAuthoritySystemUser(std::string_view systemSignerSeed, const std::string& systemAccountPublicKey,
                                             const std::string& gameAccountPublicKey, const std::string& name,
                                             std::int64_t nowUnix);

}  // namespace plat
