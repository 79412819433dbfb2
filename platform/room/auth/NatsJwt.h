// NATS JWTs: base64url claims signed with an nkey ("ed25519-nkey"), and the operator, account and
// user claims of the room service's operator-mode deployment.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/room/auth/NKeys.h"

namespace plat {

// RFC 4648 base64url without padding, and its strict inverse.
std::string Base64UrlEncode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> Base64UrlDecode(std::string_view text);

// Signs `claims` with `issuer`: sets "iss", "iat" and "jti" (the base32 SHA-256 of the claims).
std::string SignNatsJwt(nlohmann::json claims, const NKey& issuer, std::int64_t issuedAtUnix);
// The claims of a JWT that is well formed and signed by the key its "iss" names; nullopt otherwise.
// Expiry is not checked here.
std::optional<nlohmann::json> VerifyNatsJwt(std::string_view jwt);

struct NatsUserPermissions {
    std::vector<std::string> m_PubAllow;
    std::vector<std::string> m_PubDeny;
    std::vector<std::string> m_SubAllow;
    int m_MaxResponses = 1;       // replies allowed to each request received (0: none)
    int m_MaxPayload = -1;        // bytes of one message (-1: the account's limit)
    int m_MaxSubscriptions = -1;  // subscriptions one connection may hold (-1: no limit)
};

// What the game account may hold on the server.
struct NatsAccountLimits {
    std::int64_t m_DiskBytes = -1;    // JetStream file storage (-1: as much as the server has)
    std::int64_t m_MemoryBytes = -1;  // JetStream memory storage
    std::int64_t m_Streams = -1;
    std::int64_t m_Consumers = -1;
    std::int64_t m_MaxPayload = -1;   // bytes of one message of any of its users
};

std::string NatsOperatorJwt(const NKey& op, const std::string& name, const std::string& systemAccount,
                            std::int64_t nowUnix);
// An account with JetStream enabled unless `limits` is null; users are signed by the keys in
// `signingKeys`.
std::string NatsAccountJwt(const NKey& op, const std::string& accountPublicKey, const std::string& name,
                           const std::vector<std::string>& signingKeys, const NatsAccountLimits* limits,
                           std::int64_t nowUnix);
// A user of `accountPublicKey` signed by `signer` (that account's key or one of its signing keys);
// `expiresUnix` 0: no expiry.
std::string NatsUserJwt(const NKey& signer, const std::string& accountPublicKey, const std::string& userPublicKey,
                        const std::string& name, const NatsUserPermissions& permissions, std::int64_t nowUnix,
                        std::int64_t expiresUnix);

}  // namespace plat
