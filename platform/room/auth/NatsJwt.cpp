// JWT encoding and signing in the NATS form, and the three kinds of claims the deployment uses.
#include "platform/room/auth/NatsJwt.h"

#include <openssl/sha.h>

#include "platform/room/auth/RadixText.h"

namespace plat {

namespace {
// Turns claim sets into signed three-part tokens and reads them back. The operator, account and
// user builders each assemble a JSON object and hand it to SignNatsJwt, which stamps issuer, time
// and id and signs the encoded text. VerifyNatsJwt walks the other way over the received text and
// takes the key to check from the claims' own "iss". Its result therefore says that the named key
// signed, not that this key is the issuer the caller expects; that comparison is the caller's.
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr const char* kHeader = R"({"typ":"JWT","alg":"ed25519-nkey"})";

// A view, not a copy: the text must outlive the span. A temporary passed inside a call, like
// claims.dump() below, lives to the end of that full expression.
std::span<const std::uint8_t> Bytes(std::string_view s) {
    return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

std::string Text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }
}  // namespace

std::string Base64UrlEncode(std::span<const std::uint8_t> bytes) { return EncodeRadix(bytes, 6, kB64); }

std::optional<std::vector<std::uint8_t>> Base64UrlDecode(std::string_view text) { return DecodeRadix(text, 6, kB64); }

std::string SignNatsJwt(nlohmann::json claims, const NKey& issuer, std::int64_t issuedAtUnix) {
    claims["iss"] = issuer.PublicKey();
    claims["iat"] = issuedAtUnix;
    // The id is a hash of the claims without an id. Claims that were signed before still carry
    // their old "jti", which would otherwise leak into the new hash.
    claims.erase("jti");
    const std::string unsignedClaims = claims.dump();
    std::uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(unsignedClaims.data()), unsignedClaims.size(), digest);
    claims["jti"] = Base32Encode(std::span<const std::uint8_t>(digest, sizeof digest));

    // The claims are dumped a second time because "jti" has been added since the hash. The
    // signature covers the two encoded parts and the dot between them, not the raw JSON.
    const std::string body = Base64UrlEncode(Bytes(kHeader)) + "." + Base64UrlEncode(Bytes(claims.dump()));
    const Ed25519Signature sig = issuer.Sign(body);
    return body + "." + Base64UrlEncode(sig);
}

std::optional<nlohmann::json> VerifyNatsJwt(std::string_view jwt) {
    const std::size_t a = jwt.find('.');
    // Without a first dot, b becomes npos too, so one test refuses both missing dots; the further
    // find refuses a fourth part.
    const std::size_t b = a == std::string_view::npos ? a : jwt.find('.', a + 1);
    if (b == std::string_view::npos || jwt.find('.', b + 1) != std::string_view::npos) return std::nullopt;
    const auto header = Base64UrlDecode(jwt.substr(0, a));
    const auto claimsBytes = Base64UrlDecode(jwt.substr(a + 1, b - a - 1));
    const auto sig = Base64UrlDecode(jwt.substr(b + 1));
    // The length has to be settled here, since the copy into the fixed-size signature below writes
    // as many bytes as were decoded.
    if (!header || !claimsBytes || !sig || sig->size() != 64) return std::nullopt;
    // With exceptions off, malformed JSON parses to a discarded value, which is_object() then
    // refuses.
    const nlohmann::json h = nlohmann::json::parse(Text(*header), nullptr, false);
    nlohmann::json claims = nlohmann::json::parse(Text(*claimsBytes), nullptr, false);
    if (!h.is_object() || !claims.is_object()) return std::nullopt;
    const auto alg = h.find("alg");
    // is_string() comes first because get<std::string>() throws on a value of another type.
    if (alg == h.end() || !alg->is_string() || alg->get<std::string>() != "ed25519-nkey") return std::nullopt;
    const auto iss = claims.find("iss");
    if (iss == claims.end() || !iss->is_string()) return std::nullopt;
    Ed25519Signature s{};
    std::copy(sig->begin(), sig->end(), s.begin());
    // Checked over the text as received, so the sender's key order and spacing need not be
    // reproduced.
    if (!NKeyVerify(iss->get<std::string>(), Bytes(jwt.substr(0, b)), s)) return std::nullopt;
    return claims;
}

std::string NatsOperatorJwt(const NKey& op, const std::string& name, const std::string& systemAccount,
                            std::int64_t nowUnix) {
    nlohmann::json c;
    c["name"] = name;
    // The operator signs itself: "sub" and the "iss" added on signing are the same key.
    c["sub"] = op.PublicKey();
    c["nats"] = {{"type", "operator"}, {"version", 2}, {"system_account", systemAccount}};
    return SignNatsJwt(std::move(c), op, nowUnix);
}

std::string NatsAccountJwt(const NKey& op, const std::string& accountPublicKey, const std::string& name,
                           const std::vector<std::string>& signingKeys, const NatsAccountLimits* js,
                           std::int64_t nowUnix) {
    // -1 stands for no limit. The JetStream entries are added only when limits are given.
    nlohmann::json limits = {{"subs", -1},    {"data", -1},      {"payload", js ? js->m_MaxPayload : -1},
                             {"imports", -1}, {"exports", -1},   {"wildcards", true}, {"conn", -1}, {"leaf", -1}};
    if (js) {
        limits["mem_storage"] = js->m_MemoryBytes;
        limits["disk_storage"] = js->m_DiskBytes;
        limits["streams"] = js->m_Streams;
        limits["consumer"] = js->m_Consumers;
    }
    nlohmann::json c;
    c["name"] = name;
    c["sub"] = accountPublicKey;
    c["nats"] = {{"type", "account"}, {"version", 2}, {"limits", limits}};
    if (!signingKeys.empty()) c["nats"]["signing_keys"] = signingKeys;
    return SignNatsJwt(std::move(c), op, nowUnix);
}

std::string NatsUserJwt(const NKey& signer, const std::string& accountPublicKey, const std::string& userPublicKey,
                        const std::string& name, const NatsUserPermissions& permissions, std::int64_t nowUnix,
                        std::int64_t expiresUnix) {
    nlohmann::json pub = {{"allow", permissions.m_PubAllow}};
    if (!permissions.m_PubDeny.empty()) pub["deny"] = permissions.m_PubDeny;
    nlohmann::json nats = {{"type", "user"},
                           {"version", 2},
                           {"pub", pub},
                           {"sub", {{"allow", permissions.m_SubAllow}}},
                           {"subs", permissions.m_MaxSubscriptions},
                           {"data", -1},
                           {"payload", permissions.m_MaxPayload}};
    if (permissions.m_MaxResponses > 0) nats["resp"] = {{"max", permissions.m_MaxResponses}, {"ttl", 0}};
    // A signing key differs from the account it signs for, so the account has to be named. When
    // the account key itself signs, "iss" already says it.
    if (signer.PublicKey() != accountPublicKey) nats["issuer_account"] = accountPublicKey;
    nlohmann::json c;
    c["name"] = name;
    c["sub"] = userPublicKey;
    // 0 leaves "exp" out altogether; written as a number it would be a time long past.
    if (expiresUnix != 0) c["exp"] = expiresUnix;
    c["nats"] = std::move(nats);
    return SignNatsJwt(std::move(c), signer, nowUnix);
}

}  // namespace plat
