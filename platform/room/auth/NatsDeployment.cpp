// Deployment keys, the server configuration text and files, and the user signer.
#include "platform/room/auth/NatsDeployment.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/room/auth/NatsJwt.h"
#include "platform/room/auth/RoomSubjects.h"

namespace plat {

NatsDeployment NatsDeployment::Generate(std::int64_t nowUnix) {
    NatsDeployment d{NKey::Generate(NKeyType::Operator), NKey::Generate(NKeyType::Account),
                     NKey::Generate(NKeyType::Account), NKey::Generate(NKeyType::Account), {}, {}, {}};
    d.m_OperatorJwt = NatsOperatorJwt(d.m_Operator, "qel", d.m_SystemAccount.PublicKey(), nowUnix);
    d.m_SystemAccountJwt = NatsAccountJwt(d.m_Operator, d.m_SystemAccount.PublicKey(), "SYS", {}, 0, 0, nowUnix);
    d.m_AccountJwt = NatsAccountJwt(d.m_Operator, d.m_Account.PublicKey(), "QEL", {d.m_AccountSigner.PublicKey()},
                                    -1, -1, nowUnix);
    return d;
}

namespace {
// A quoted string of the server's configuration language.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}
}  // namespace

std::string NatsServerConfigText(const NatsDeployment& d, const NatsServerOptions& o) {
    std::ostringstream s;
    s << "# The room service's nats-server: operator mode, JetStream on.\n"
      << "host: " << Quoted(o.m_Host) << "\n"
      << "port: " << o.m_Port << "\n"
      << "operator: " << Quoted(o.m_OperatorJwtFile.string()) << "\n"
      << "system_account: " << d.m_SystemAccount.PublicKey() << "\n"
      << "resolver: MEMORY\n"
      << "resolver_preload: {\n"
      << "  " << d.m_SystemAccount.PublicKey() << ": " << Quoted(d.m_SystemAccountJwt) << "\n"
      << "  " << d.m_Account.PublicKey() << ": " << Quoted(d.m_AccountJwt) << "\n"
      << "}\n"
      << "jetstream: {\n"
      << "  store_dir: " << Quoted(o.m_StoreDir.string()) << "\n"
      << "  max_mem: " << o.m_MaxMemoryBytes << "\n"
      << "  max_file: " << o.m_MaxFileBytes << "\n"
      << "}\n";
    return s.str();
}

namespace {
void WriteFile(const std::filesystem::path& file, const std::string& text, bool secret) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (secret) std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    out << text;
    out.close();
    if (!out) throw std::system_error(std::make_error_code(std::errc::io_error), "cannot write " + file.string());
}
}  // namespace

void WriteNatsDeployment(const std::filesystem::path& dir, const NatsDeployment& d, NatsServerOptions& o) {
    std::filesystem::create_directories(dir);
    o.m_OperatorJwtFile = dir / "operator.jwt";
    if (o.m_StoreDir.empty()) o.m_StoreDir = dir / "jetstream";
    WriteFile(o.m_OperatorJwtFile, d.m_OperatorJwt, false);
    WriteFile(dir / "account-signer.seed", d.m_AccountSigner.Seed() + "\n", true);
    WriteFile(dir / "account.pub", d.m_Account.PublicKey() + "\n", false);
    WriteFile(dir / "nats-server.conf", NatsServerConfigText(d, o), false);
}

NatsUserSigner::NatsUserSigner(std::string_view signerSeed, std::string accountPublicKey)
    : m_Signer(NKey::FromSeed(signerSeed)), m_Account(std::move(accountPublicKey)) {
    if (m_Signer.Type() != NKeyType::Account) throw NKeyError("nkey: the user signer must be an account key");
    if (!DecodeNKeyPublic(m_Account, NKeyType::Account)) throw NKeyError("nkey: not an account public key");
}

std::optional<NatsUserCredentials> NatsUserSigner::Issue(const std::string& userId, std::int64_t nowUnix,
                                                         std::int64_t lifetimeSeconds) const {
    if (!roomnats::IsValidUserToken(userId) || lifetimeSeconds <= 0) return std::nullopt;
    const NKey user = NKey::Generate(NKeyType::User);
    NatsUserCredentials c;
    c.m_ExpiresUnix = nowUnix + lifetimeSeconds;
    c.m_Jwt = NatsUserJwt(m_Signer, m_Account, user.PublicKey(), userId, roomnats::RoomUserPermissions(userId),
                          nowUnix, c.m_ExpiresUnix);
    c.m_Seed = user.Seed();
    return c;
}

}  // namespace plat
