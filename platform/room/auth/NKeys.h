// Ed25519 key pairs in the NATS nkey text form: a type prefix, the key, a CRC-16 check, all in
// base32 ("U..." public user keys, "SU..." user seeds), signing and verifying through OpenSSL.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class NKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The kind of party a key belongs to; the first letter of its public key.
enum class NKeyType : std::uint8_t { Operator, Account, User, Server, Cluster };
char NKeyTypeLetter(NKeyType type);

// RFC 4648 base32 without padding, and its strict inverse (nullopt on any bad character or tail).
std::string Base32Encode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> Base32Decode(std::string_view text);
// CRC-16/XMODEM (polynomial 0x1021, initial 0), the check of every nkey.
std::uint16_t NKeyCrc16(std::span<const std::uint8_t> bytes);

using Ed25519Signature = std::array<std::uint8_t, 64>;
using Ed25519PublicKey = std::array<std::uint8_t, 32>;

// One key pair; the seed never leaves it except through Seed().
class NKey {
public:
    static NKey Generate(NKeyType type);
    // Reads a seed text ("S" + type letter + ...); throws NKeyError on a bad text or check.
    static NKey FromSeed(std::string_view seed);
    ~NKey();
    NKey(const NKey& other) = default;
    NKey& operator=(const NKey& other) = default;

    NKeyType Type() const { return m_Type; }
    const std::string& PublicKey() const { return m_Public; }
    const std::string& Seed() const { return m_SeedText; }
    Ed25519Signature Sign(std::span<const std::uint8_t> data) const;
    Ed25519Signature Sign(std::string_view data) const;

private:
    NKey(NKeyType type, const std::array<std::uint8_t, 32>& seed);
    NKeyType m_Type;
    std::array<std::uint8_t, 32> m_RawSeed{};
    std::string m_SeedText;
    std::string m_Public;
};

// The raw key of a public key text of the expected type; nullopt when it is not one.
std::optional<Ed25519PublicKey> DecodeNKeyPublic(std::string_view publicKey, NKeyType expected);
// The type of a public key text, when it is a well-formed one.
std::optional<NKeyType> NKeyPublicType(std::string_view publicKey);
bool NKeyVerify(std::string_view publicKey, std::span<const std::uint8_t> data, const Ed25519Signature& signature);

}  // namespace plat
