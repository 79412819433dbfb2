// nkey text forms, base32 and CRC-16, and Ed25519 through OpenSSL's EVP interface.
#include "platform/room/auth/NKeys.h"

#include "platform/room/auth/RadixText.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace plat {

namespace {
// Turns Ed25519 keys into checked base32 texts and back, and signs and verifies with them. A type
// prefix and the raw key are joined, a CRC is appended and the whole is base32 encoded; reading
// runs the same path backwards through CheckedPayload, which drops the CRC before callers look at
// length and prefix. An NKey builds both of its texts once, in its constructor, while signing and
// verifying rebuild OpenSSL key objects from raw bytes on each call.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::uint8_t kPrefixSeed = 18 << 3;

// The value sits in the top five bits because base32 takes five bits per character, so it alone
// decides the first letter: User is 20 << 3 = 160, and letter 20 of the alphabet is U.
std::uint8_t PrefixByte(NKeyType type) {
    switch (type) {
        case NKeyType::Operator: return 14 << 3;
        case NKeyType::Account: return 0;
        case NKeyType::User: return 20 << 3;
        case NKeyType::Server: return 13 << 3;
        case NKeyType::Cluster: return 2 << 3;
    }
    return 0;
}

// Tries each type against PrefixByte, so the mapping lives in one place. A seed's own leading byte
// matches none of them and gives nullopt.
std::optional<NKeyType> TypeOfPrefix(std::uint8_t prefix) {
    for (NKeyType t : {NKeyType::Operator, NKeyType::Account, NKeyType::User, NKeyType::Server, NKeyType::Cluster})
        if (PrefixByte(t) == prefix) return t;
    return std::nullopt;
}

// Appends the CRC of everything so far, low byte first.
void AppendCrc(std::vector<std::uint8_t>& bytes) {
    const std::uint16_t crc = NKeyCrc16(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// The payload of a text whose last two bytes are a correct CRC of the rest.
std::optional<std::vector<std::uint8_t>> CheckedPayload(std::string_view text) {
    std::optional<std::vector<std::uint8_t>> raw = Base32Decode(text);
    // Three bytes is the least that leaves one byte of payload in front of the two CRC bytes.
    if (!raw || raw->size() < 3) return std::nullopt;
    const std::size_t n = raw->size() - 2;
    const std::uint16_t stored = static_cast<std::uint16_t>((*raw)[n] | ((*raw)[n + 1] << 8));
    raw->resize(n);
    if (NKeyCrc16(*raw) != stored) return std::nullopt;
    return raw;
}

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
}  // namespace

char NKeyTypeLetter(NKeyType type) { return kAlphabet[PrefixByte(type) >> 3]; }

std::string Base32Encode(std::span<const std::uint8_t> bytes) { return EncodeRadix(bytes, 5, kAlphabet); }

std::optional<std::vector<std::uint8_t>> Base32Decode(std::string_view text) { return DecodeRadix(text, 5, kAlphabet); }

std::uint16_t NKeyCrc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    for (std::uint8_t b : bytes) {
        // Each byte enters at the top of the register and is shifted out bit by bit. A lone 0x01
        // becomes 0x0100, reaches 0x8000 after seven shifts, and the eighth drops that bit and
        // leaves 0x1021.
        crc ^= static_cast<std::uint16_t>(b) << 8;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

NKey::NKey(NKeyType type, const std::array<std::uint8_t, 32>& seed) : m_Type(type), m_RawSeed(seed) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
    if (!key) throw NKeyError("nkey: OpenSSL refused the Ed25519 seed");
    Ed25519PublicKey pub{};
    std::size_t len = pub.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), pub.data(), &len) != 1 || len != pub.size())
        throw NKeyError("nkey: OpenSSL gave no Ed25519 public key");

    // One prefix byte, 32 key bytes and two CRC bytes make 35 bytes, which is exactly 56 base32
    // characters.
    std::vector<std::uint8_t> p{PrefixByte(type)};
    p.insert(p.end(), pub.begin(), pub.end());
    AppendCrc(p);
    m_Public = Base32Encode(p);

    const std::uint8_t prefix = PrefixByte(type);
    // A seed carries two five-bit letters, S and then the type, so the type prefix is split across
    // two bytes. For Operator, 112 gives 0x90 | 3 = 0x93 and 16 << 3 = 0x80, which reads as "SO".
    // FromSeed undoes this split, so the two must change together.
    std::vector<std::uint8_t> s{static_cast<std::uint8_t>(kPrefixSeed | (prefix >> 5)),
                                static_cast<std::uint8_t>((prefix & 31) << 3)};
    s.insert(s.end(), seed.begin(), seed.end());
    AppendCrc(s);
    m_SeedText = Base32Encode(s);
    OPENSSL_cleanse(s.data(), s.size());
}

// OPENSSL_cleanse is used because a compiler may drop a plain memset on memory about to die.
// Declaring this destructor also means the class has no implicit move, so a moved NKey is really a
// copy and each object wipes its own seed.
NKey::~NKey() {
    OPENSSL_cleanse(m_RawSeed.data(), m_RawSeed.size());
    if (!m_SeedText.empty()) OPENSSL_cleanse(m_SeedText.data(), m_SeedText.size());
}

NKey NKey::Generate(NKeyType type) {
    std::array<std::uint8_t, 32> seed{};
    if (RAND_bytes(seed.data(), static_cast<int>(seed.size())) != 1) throw NKeyError("nkey: no random bytes");
    NKey key(type, seed);
    OPENSSL_cleanse(seed.data(), seed.size());
    return key;
}

NKey NKey::FromSeed(std::string_view text) {
    std::optional<std::vector<std::uint8_t>> raw = CheckedPayload(text);
    // A seed payload is two prefix bytes and 32 seed bytes. The mask keeps the five bits of the S,
    // since the low three already belong to the type.
    if (!raw || raw->size() != 34 || ((*raw)[0] & 0xF8) != kPrefixSeed) throw NKeyError("nkey: not a seed");
    // Joins the type prefix again: 0x93 and 0x80 give (3 << 5) | 16 = 112, which is Operator.
    const std::uint8_t prefix = static_cast<std::uint8_t>((((*raw)[0] & 7) << 5) | (((*raw)[1] & 0xF8) >> 3));
    const std::optional<NKeyType> type = TypeOfPrefix(prefix);
    // The constructor leaves the low three bits of the second byte zero, so a text with any of
    // them set is refused even if its CRC matches.
    if (!type || ((*raw)[1] & 7) != 0) throw NKeyError("nkey: a seed of an unknown key type");
    std::array<std::uint8_t, 32> seed{};
    std::copy(raw->begin() + 2, raw->end(), seed.begin());
    OPENSSL_cleanse(raw->data(), raw->size());
    NKey key(*type, seed);
    OPENSSL_cleanse(seed.data(), seed.size());
    return key;
}

Ed25519Signature NKey::Sign(std::span<const std::uint8_t> data) const {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, m_RawSeed.data(), m_RawSeed.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    Ed25519Signature sig{};
    std::size_t len = sig.size();
    // The digest argument is null because Ed25519 does its own hashing and takes the message in
    // one call. The length goes in as the buffer size and comes back as the bytes written, so it
    // is checked again.
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig.data(), &len, data.data(), data.size()) != 1 || len != sig.size())
        throw NKeyError("nkey: signing failed");
    return sig;
}

Ed25519Signature NKey::Sign(std::string_view data) const {
    return Sign(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

std::optional<NKeyType> NKeyPublicType(std::string_view publicKey) {
    std::optional<std::vector<std::uint8_t>> raw = CheckedPayload(publicKey);
    // One prefix byte and 32 key bytes; a seed text has a payload of 34 and is turned away here.
    if (!raw || raw->size() != 33) return std::nullopt;
    return TypeOfPrefix((*raw)[0]);
}

std::optional<Ed25519PublicKey> DecodeNKeyPublic(std::string_view publicKey, NKeyType expected) {
    std::optional<std::vector<std::uint8_t>> raw = CheckedPayload(publicKey);
    if (!raw || raw->size() != 33 || (*raw)[0] != PrefixByte(expected)) return std::nullopt;
    Ed25519PublicKey key{};
    std::copy(raw->begin() + 1, raw->end(), key.begin());
    return key;
}

bool NKeyVerify(std::string_view publicKey, std::span<const std::uint8_t> data, const Ed25519Signature& signature) {
    const std::optional<NKeyType> type = NKeyPublicType(publicKey);
    if (!type) return false;
    // The result can be dereferenced unchecked: NKeyPublicType has just accepted the same text,
    // with the same length and CRC tests and the very type passed here.
    const std::optional<Ed25519PublicKey> raw = DecodeNKeyPublic(publicKey, *type);
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size()));
    MdCtx ctx(EVP_MD_CTX_new());
    // EVP_DigestVerify returns 0 for a mismatch and may return a negative value for other errors,
    // so the test is for exactly 1. A malformed key, an OpenSSL failure and a wrong signature all
    // come back as false.
    return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
}

}  // namespace plat
