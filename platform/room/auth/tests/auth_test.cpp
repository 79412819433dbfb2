// Credentials of the networked room service: base32 and CRC-16 as nkeys use them, Ed25519 keys
// and their text forms, NATS JWTs (signed, verified, tampered with), the user signer's claims
// and permissions, and the files of a deployment.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/room/auth/NKeys.h"
#include "platform/room/auth/NatsDeployment.h"
#include "platform/room/auth/NatsJwt.h"
#include "platform/room/auth/RoomSubjects.h"

namespace plat {
namespace {

// Exercises the credentials from the bottom up: text codecs and checksum, keys, signed tokens, the
// issued users and finally the files of a deployment. Published vectors pin the encodings and
// signatures, while freshly generated keys cover round trips and refusals. Issue times are passed
// in as fixed numbers, so expiry claims can be compared exactly without a clock. The tests share
// only the two small byte helpers and can run in any order.
std::vector<std::uint8_t> Bytes(std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

std::vector<std::uint8_t> Hex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    // Takes two digits at a time; an odd last digit would be dropped, and std::stoi throws on a
    // pair that does not start with a hex digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

TEST(PlatRoomAuth, Base32AndTheCrcFollowTheirStandards) {
    struct Case {
        const char* m_Plain;
        const char* m_Encoded;
    };
    // RFC 4648's vectors, without the padding.
    for (const Case& c : {Case{"", ""}, Case{"f", "MY"}, Case{"fo", "MZXQ"}, Case{"foo", "MZXW6"}, Case{"foob", "MZXW6YQ"},
                          Case{"fooba", "MZXW6YTB"}, Case{"foobar", "MZXW6YTBOI"}}) {
        // "foo" is 24 bits, which takes five characters of 5 bits with one zero bit to spare:
        // "MZXW6".
        EXPECT_EQ(Base32Encode(Bytes(c.m_Plain)), c.m_Encoded);
        EXPECT_EQ(Base32Decode(c.m_Encoded), Bytes(c.m_Plain));
    }
    // The last 'J' is 9, 01001, where the valid text ends in 'I', 01000: its two tail bits are 01
    // instead of 00. A lone "M" carries five bits, too few for a byte.
    for (const char* bad : {"MZXW6Y1B", "mzxw6", "MZXW6YTBO=", "MZXW6YTBOJ", "M"})
        EXPECT_FALSE(Base32Decode(bad)) << bad;  // bad letters, padding, non-zero or too many tail bits
    EXPECT_EQ(NKeyCrc16(Bytes("123456789")), 0x31C3);  // CRC-16/XMODEM check value
    // This CRC starts from zero, so empty input leaves it there.
    EXPECT_EQ(NKeyCrc16({}), 0);
}

TEST(PlatRoomAuth, KeysRoundTripThroughTheirSeedsAndSignAsEd25519Does) {
    const std::pair<NKeyType, char> types[] = {{NKeyType::Operator, 'O'}, {NKeyType::Account, 'A'}, {NKeyType::User, 'U'},
                                               {NKeyType::Server, 'N'},   {NKeyType::Cluster, 'C'}};
    for (const auto& [type, letter] : types) {
        const NKey key = NKey::Generate(type);
        // One prefix byte, 32 key bytes and two CRC bytes are 280 bits, exactly 56 characters.
        EXPECT_EQ(key.PublicKey().size(), 56u);
        EXPECT_EQ(key.PublicKey()[0], letter);
        EXPECT_EQ(NKeyTypeLetter(type), letter);
        // A seed has two prefix bytes: 36 bytes are 288 bits, which need 58 characters with two
        // bits of padding.
        EXPECT_EQ(key.Seed().size(), 58u);
        EXPECT_EQ(key.Seed().substr(0, 2), std::string("S") + letter);
        const NKey again = NKey::FromSeed(key.Seed());
        EXPECT_EQ(again.PublicKey(), key.PublicKey());
        EXPECT_EQ(again.Type(), type);
        EXPECT_EQ(NKeyPublicType(key.PublicKey()), type);
        const Ed25519Signature sig = key.Sign("nonce");
        EXPECT_TRUE(NKeyVerify(key.PublicKey(), Bytes("nonce"), sig));
        EXPECT_FALSE(NKeyVerify(key.PublicKey(), Bytes("nonc3"), sig));
    }

    // RFC 8032's first Ed25519 vector, as the seed of a user key.
    const std::vector<std::uint8_t> raw = Hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    // Packs two 5-bit letters into the prefix: 'S' is 18 and 'U' is 20. The first byte is 144 | 5
    // = 0x95 and the second is 0, so the encoded text begins with 10010 and 10100, "SU".
    std::vector<std::uint8_t> seed{static_cast<std::uint8_t>((18 << 3) | ((20 << 3) >> 5)), static_cast<std::uint8_t>(((20 << 3) & 31) << 3)};
    seed.insert(seed.end(), raw.begin(), raw.end());
    // Computed before the CRC bytes are appended, so it covers the prefix and the raw seed only.
    const std::uint16_t crc = NKeyCrc16(seed);
    // The low byte goes first.
    seed.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    seed.push_back(static_cast<std::uint8_t>(crc >> 8));
    const NKey user = NKey::FromSeed(Base32Encode(seed));
    const std::optional<Ed25519PublicKey> pub = DecodeNKeyPublic(user.PublicKey(), NKeyType::User);
    ASSERT_TRUE(pub);
    EXPECT_EQ(std::vector<std::uint8_t>(pub->begin(), pub->end()),
              Hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
    // The vector signs an empty message. Ed25519 signatures are deterministic, so the bytes can be
    // compared directly.
    const Ed25519Signature sig = user.Sign(std::string_view());
    EXPECT_EQ(std::vector<std::uint8_t>(sig.begin(), sig.end()),
              Hex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"));

    // Texts that are not keys of the kind asked for.
    const NKey account = NKey::Generate(NKeyType::Account);
    std::string corrupt = account.PublicKey();
    // Choosing between two letters guarantees a change whatever the generated key holds there.
    corrupt[10] = corrupt[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(DecodeNKeyPublic(corrupt, NKeyType::Account)) << "the CRC catches a changed letter";
    EXPECT_FALSE(DecodeNKeyPublic(account.PublicKey(), NKeyType::User));
    // The signature itself is genuine; the damaged key text alone makes this fail.
    EXPECT_FALSE(NKeyVerify(corrupt, Bytes("x"), account.Sign("x")));
    EXPECT_THROW(NKey::FromSeed(account.PublicKey()), NKeyError);
    EXPECT_THROW(NKey::FromSeed(""), NKeyError);
    std::string badSeed = account.Seed();
    // The last of the 58 characters holds three CRC bits and two padding bits. 'A' (00000) and 'Q'
    // (10000) both keep the padding zero, so it is the checksum that has to catch the change, not
    // the base32 decoder.
    badSeed.back() = badSeed.back() == 'A' ? 'Q' : 'A';
    EXPECT_THROW(NKey::FromSeed(badSeed), NKeyError);
}

TEST(PlatRoomAuth, JwtsVerifyOnlyWhenWholeAndSignedByTheirIssuer) {
    const NKey op = NKey::Generate(NKeyType::Operator);
    const std::string jwt = SignNatsJwt({{"sub", op.PublicKey()}, {"name", "qel"}}, op, 1700000000);
    const std::optional<nlohmann::json> claims = VerifyNatsJwt(jwt);
    ASSERT_TRUE(claims);
    EXPECT_EQ((*claims)["iss"], op.PublicKey());
    EXPECT_EQ((*claims)["iat"], 1700000000);
    EXPECT_EQ((*claims)["jti"].get<std::string>().size(), 52u);  // base32 of a SHA-256
    EXPECT_EQ(Base64UrlDecode(jwt.substr(0, jwt.find('.'))), Bytes(R"({"typ":"JWT","alg":"ed25519-nkey"})"));

    // The pieces cut from here on with substr(a) or substr(b) begin with their dot, so they join
    // without adding one.
    const std::size_t a = jwt.find('.'), b = jwt.rfind('.');
    nlohmann::json forged = *claims;
    forged["name"] = "someone else";
    // Encoded before "iss" is replaced below, so this body still names the original issuer and
    // only the name is changed.
    const std::string forgedBody = Base64UrlEncode(Bytes(forged.dump()));
    const NKey other = NKey::Generate(NKeyType::Operator);
    forged["iss"] = other.PublicKey();
    // The claims still carry the old "jti" and "iat"; signing replaces both, which makes this a
    // valid token of the other key.
    const std::string reissued = SignNatsJwt(forged, other, 1700000000);
    const std::string wrongIssuer =
        jwt.substr(0, a + 1) + Base64UrlEncode(Bytes([&] { auto c = *claims; c["iss"] = other.PublicKey(); return c.dump(); }())) + jwt.substr(b);
    // The last entry has a decodable signature of only three bytes, which the length test refuses;
    // "a.b.c" fails earlier, as one character holds too few bits for a byte.
    for (const std::string& bad : {jwt.substr(0, a) + "." + forgedBody + jwt.substr(b),  // claims changed
                                   wrongIssuer,                                            // names a key that did not sign
                                   jwt.substr(0, b),                                       // no signature
                                   jwt + ".x", std::string("a.b.c"), std::string(), jwt.substr(0, b + 1) + "AAAA"})
        EXPECT_FALSE(VerifyNatsJwt(bad)) << bad;
    EXPECT_TRUE(VerifyNatsJwt(reissued)) << "signed by the key it names";
    // A header whose "alg" is no text, unsigned: refused, not thrown.
    for (const char* header : {R"({"alg":0})", R"({"alg":null})", R"({"alg":["ed25519-nkey"]})", R"([])"}) {
        // Everything from the first dot on is the genuine token, so the header is the only thing
        // wrong.
        const std::string odd = Base64UrlEncode(Bytes(header)) + jwt.substr(a);
        EXPECT_NO_THROW(EXPECT_FALSE(VerifyNatsJwt(odd))) << header;
    }
    // '+' belongs to plain base64, where base64url has '-'; padding is refused as well.
    EXPECT_FALSE(Base64UrlDecode("ab+c"));
    EXPECT_FALSE(Base64UrlDecode("abc="));
    // These bytes encode to "__4B", which reaches the last character of the URL alphabet.
    EXPECT_EQ(Base64UrlDecode(Base64UrlEncode(Bytes("\xff\xfe\x01"))), Bytes("\xff\xfe\x01"));
}

TEST(PlatRoomAuth, TheSignerIssuesAShortLivedUserBoundToItsOwnSubjects) {
    const NatsDeployment d = NatsDeployment::Generate(1700000000);
    // The signer holds a signing key, not the account key, so its tokens have to name the account
    // in "issuer_account".
    const NatsUserSigner signer(d.m_AccountSigner.Seed(), d.m_Account.PublicKey());
    const std::optional<NatsUserCredentials> c = signer.Issue("101", 1700000100, 7200);
    ASSERT_TRUE(c);
    // 1700000100 + 7200.
    EXPECT_EQ(c->m_ExpiresUnix, 1700007300);
    const std::optional<nlohmann::json> claims = VerifyNatsJwt(c->m_Jwt);
    ASSERT_TRUE(claims);
    EXPECT_EQ((*claims)["name"], "101");
    // The seed handed out must belong to the key the JWT names, or the user could not answer the
    // server's challenge.
    EXPECT_EQ((*claims)["sub"], NKey::FromSeed(c->m_Seed).PublicKey());
    EXPECT_EQ((*claims)["iss"], d.m_AccountSigner.PublicKey());
    EXPECT_EQ((*claims)["exp"], 1700007300);
    const nlohmann::json& nats = (*claims)["nats"];
    EXPECT_EQ(nats["type"], "user");
    EXPECT_EQ(nats["issuer_account"], d.m_Account.PublicKey());
    // Only its own requests to the authority and its own event subjects: no stream, consumer or
    // bucket rights, no replies, small messages, few subscriptions.
    EXPECT_EQ(nats["pub"]["allow"], (nlohmann::json{"qel.lobby.101", "qel.in.*.101"}));
    // An empty deny list is left out, not written as an empty array.
    EXPECT_FALSE(nats["pub"].contains("deny"));
    EXPECT_EQ(nats["sub"]["allow"], (nlohmann::json{"qel.ev.101.>"}));
    EXPECT_FALSE(nats.contains("resp"));
    EXPECT_EQ(nats["payload"], 8192);
    EXPECT_EQ(nats["subs"], 16);

    // A renewal: a new JWT for the key the user holds, no seed.
    const std::string key = NKey::FromSeed(c->m_Seed).PublicKey();
    // Renewed while the first JWT still runs: 1700005000 is before 1700007300, and the new end is
    // 1700005000 + 7200 = 1700012200.
    const std::optional<NatsUserCredentials> renewed = signer.Renew("101", key, 1700005000, 7200);
    ASSERT_TRUE(renewed);
    // The signer was given only the public key, so it has no seed to return.
    EXPECT_TRUE(renewed->m_Seed.empty());
    EXPECT_EQ((*VerifyNatsJwt(renewed->m_Jwt))["sub"], key);
    EXPECT_EQ(renewed->m_ExpiresUnix, 1700012200);
    EXPECT_FALSE(signer.Renew("101", d.m_Account.PublicKey(), 1700005000, 7200)) << "not a user key";

    // The account trusts both signers and holds the service to its limits; the operator signed it.
    const std::optional<nlohmann::json> account = VerifyNatsJwt(d.m_AccountJwt);
    ASSERT_TRUE(account);
    EXPECT_EQ((*account)["iss"], d.m_Operator.PublicKey());
    EXPECT_EQ((*account)["nats"]["signing_keys"],
              (nlohmann::json{d.m_AccountSigner.PublicKey(), d.m_AuthoritySigner.PublicKey()}));
    const nlohmann::json& limits = (*account)["nats"]["limits"];
    // The default of Generate, 900 MiB or 943718400 bytes.
    EXPECT_EQ(limits["disk_storage"], 900ll << 20);
    // Zero, unlike -1, leaves the account no JetStream memory storage.
    EXPECT_EQ(limits["mem_storage"], 0);
    // Above zero rules out both -1, which means no limit, and 0, which would allow none.
    EXPECT_GT(limits["streams"].get<std::int64_t>(), 0);
    EXPECT_GT(limits["consumer"].get<std::int64_t>(), 0);
    EXPECT_EQ(limits["payload"], 65536);
    EXPECT_EQ((*VerifyNatsJwt(d.m_OperatorJwt))["nats"]["system_account"], d.m_SystemAccount.PublicKey());
    // The braces build an array of one element, the form in which signing keys are stored.
    EXPECT_EQ((*VerifyNatsJwt(d.m_SystemAccountJwt))["nats"]["signing_keys"], nlohmann::json{d.m_SystemSigner.PublicKey()});

    // The authority's own users: everything in the game account, and in the system account only
    // the game account's connection events and the servers' connection lists; no expiry.
    const NatsUserCredentials own = IssueAuthorityUser(d.m_AuthoritySigner.Seed(), d.m_Account.PublicKey(), "a", 1700000000);
    const nlohmann::json ownClaims = *VerifyNatsJwt(own.m_Jwt);
    EXPECT_EQ(ownClaims["iss"], d.m_AuthoritySigner.PublicKey());
    // An expiry of 0 has to appear as a missing claim.
    EXPECT_FALSE(ownClaims.contains("exp"));
    const NatsUserCredentials sys = IssueAuthoritySystemUser(d.m_SystemSigner.Seed(), d.m_SystemAccount.PublicKey(),
                                                             d.m_Account.PublicKey(), "a", 1700000000);
    const nlohmann::json sysClaims = *VerifyNatsJwt(sys.m_Jwt);
    EXPECT_EQ(sysClaims["nats"]["issuer_account"], d.m_SystemAccount.PublicKey());
    EXPECT_EQ(sysClaims["nats"]["sub"]["allow"],
              (nlohmann::json{"$SYS.ACCOUNT." + d.m_Account.PublicKey() + ".CONNECT",
                              "$SYS.ACCOUNT." + d.m_Account.PublicKey() + ".DISCONNECT", "_INBOX.>"}));
    // The seed is well formed but of an operator key; only an account-type seed may sign users.
    EXPECT_THROW(IssueAuthorityUser(d.m_Operator.Seed(), d.m_Account.PublicKey(), "a", 0), NKeyError);

    // Each of these would break or widen a subject, or is too long: 65 characters is one past the
    // limit.
    for (const std::string& bad : {std::string(), std::string("a.b"), std::string("10 1"), std::string("*"),
                                  std::string(">"), std::string(65, '1')})
        EXPECT_FALSE(signer.Issue(bad, 1700000100, 60)) << bad;
    // A zero lifetime is refused even for a valid id.
    EXPECT_FALSE(signer.Issue("101", 1700000100, 0));
    // The constructor checks both arguments: here the seed is of the wrong type, below the
    // account's public key is.
    EXPECT_THROW(NatsUserSigner(d.m_Operator.Seed(), d.m_Account.PublicKey()), NKeyError);
    EXPECT_THROW(NatsUserSigner(d.m_AccountSigner.Seed(), d.m_Operator.PublicKey()), NKeyError);
}

TEST(PlatRoomAuth, ADeploymentWritesItsConfigurationAndKeepsTheSignerSeedsPrivate) {
    // The process id keeps parallel runs out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qel-auth-test-" + std::to_string(::getpid()));
    const NatsDeployment d = NatsDeployment::Generate(1700000000);
    // The store folder stays empty on purpose, so that the default filled in by
    // WriteNatsDeployment can be checked below.
    NatsServerOptions o;
    // Not the default port, so finding it in the text proves that the option was used.
    o.m_Port = 4333;
    WriteNatsDeployment(dir, d, o);
    std::ifstream conf(dir / "nats-server.conf");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(conf)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("port: 4333"), std::string::npos);
    EXPECT_NE(text.find("resolver: MEMORY"), std::string::npos);
    // With the memory resolver the server finds accounts only in its configuration, so the
    // account's JWT has to be written there under its public key.
    EXPECT_NE(text.find(d.m_Account.PublicKey() + ": \"" + d.m_AccountJwt + "\""), std::string::npos);
    EXPECT_NE(text.find("system_account: " + d.m_SystemAccount.PublicKey()), std::string::npos);
    EXPECT_EQ(o.m_StoreDir, dir / "jetstream");
    EXPECT_NE(text.find("ping_interval: \"10s\""), std::string::npos);
    for (const NKey* k : {&d.m_AccountSigner, &d.m_AuthoritySigner, &d.m_SystemSigner})
        EXPECT_EQ(text.find(k->Seed()), std::string::npos) << "the server never sees a seed";
    for (const char* seed : {"account-signer.seed", "authority-signer.seed", "system-signer.seed"}) {
        struct stat st {};
        // Stops here on failure, since the mode read next would mean nothing.
        ASSERT_EQ(stat((dir / seed).c_str(), &st), 0) << seed;
        // The mask drops the file type bits and leaves the rights: read and write for the owner,
        // none for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << seed;
    }
    std::ifstream sys(dir / "system.pub");
    std::string line;
    // Reads up to the line end, so a closing newline in the file does not affect the comparison.
    std::getline(sys, line);
    EXPECT_EQ(line, d.m_SystemAccount.PublicKey());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace plat
