// Fuzz target: the readers of credentials: NATS JWTs (as the client checks its own and the
// authority reads the ones the server lists), nkey seeds and public keys, base32 and base64url.
// Nothing throws but NKeyError from a seed; a JWT that verifies was signed by its issuer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/room/auth/NKeys.h"
#include "platform/room/auth/NatsDeployment.h"
#include "platform/room/auth/NatsJwt.h"
#include "tools/fuzz/room/RoomFuzz.h"

using namespace plat;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const NatsDeployment d = NatsDeployment::Generate(1700000000);
    const NatsUserCredentials c = *NatsUserSigner(d.m_AccountSigner.Seed(), d.m_Account.PublicKey()).Issue("101", 1700000000, 60);
    const std::string jwt = c.m_Jwt;
    roomfuzz::Seed().Add(0, jwt).Add(0, Base64UrlEncode(std::vector<std::uint8_t>{'{', '"', 'a', 'l', 'g', '"', ':', '0', '}'}) +
                                             jwt.substr(jwt.find('.'))).Write("jwt");
    roomfuzz::Seed().Add(1, c.m_Seed).Add(2, d.m_Account.PublicKey()).Add(3, "MZXW6YTBOI").Add(4, "Zm9vYmFy").Write("keys");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    roomfuzz::Chunks chunks(data, size);
    for (roomfuzz::Chunk c; chunks.Next(c);) {
        const std::string text = roomfuzz::Text(c.m_Bytes);
        switch (c.m_Kind % 5) {
            case 0:
                if (const auto claims = VerifyNatsJwt(text)) {
                    if (!claims->is_object() || !(*claims)["iss"].is_string()) __builtin_trap();
                }
                break;
            case 1:
                try {
                    const NKey k = NKey::FromSeed(text);
                    if (NKey::FromSeed(k.Seed()).PublicKey() != k.PublicKey()) __builtin_trap();
                    if (!NKeyVerify(k.PublicKey(), c.m_Bytes, k.Sign(c.m_Bytes))) __builtin_trap();
                } catch (const NKeyError&) {
                }
                break;
            case 2:
                if (const auto type = NKeyPublicType(text)) {
                    if (!DecodeNKeyPublic(text, *type)) __builtin_trap();
                }
                break;
            case 3:
                if (const auto raw = Base32Decode(text)) {
                    if (Base32Encode(*raw) != text) __builtin_trap();
                }
                break;
            default:
                if (const auto raw = Base64UrlDecode(text)) {
                    if (Base64UrlEncode(*raw) != text) __builtin_trap();
                }
        }
    }
    return 0;
}
