// Deployment keys, the server configuration text and files, and the signers.
#include "platform/room/auth/NatsDeployment.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/room/auth/RoomSubjects.h"

namespace plat {

// Creates the keys and JWTs of a NATS deployment, writes them out with a matching server
// configuration, and issues user credentials under them. The operator key signs the account JWTs,
// and each account JWT names separate signer keys that in turn sign users. Generate must come
// first, then WriteNatsDeployment, which stores the three signer seeds that NatsUserSigner and the
// two authority functions later take as text. Players get credentials that expire and can be
// renewed, while the authority's are issued with an expiry of 0.
NatsAccountLimits RoomAccountLimits(std::int64_t diskBytes) {
    NatsAccountLimits l;
    l.m_DiskBytes = diskBytes;
    l.m_MemoryBytes = 0;        // every stream and bucket of the service is on file
    l.m_Streams = 20000;        // rooms, and the two buckets
    l.m_Consumers = 200000;     // one per member of a room, made by the authority
    l.m_MaxPayload = 64 << 10;  // the authority's records stay far below; players are held to 8 KiB
    return l;
}

NatsDeployment NatsDeployment::Generate(std::int64_t nowUnix, std::int64_t accountDiskBytes) {
    // NKey has no default constructor, so all six pairs are made inside the initializer, in the
    // order of the struct's members. The JWTs follow afterwards because they contain public keys
    // generated here.
    NatsDeployment d{NKey::Generate(NKeyType::Operator), NKey::Generate(NKeyType::Account),
                     NKey::Generate(NKeyType::Account),  NKey::Generate(NKeyType::Account),
                     NKey::Generate(NKeyType::Account),  NKey::Generate(NKeyType::Account),
                     {},                                 {},
                     {}};
    d.m_OperatorJwt = NatsOperatorJwt(d.m_Operator, "qel", d.m_SystemAccount.PublicKey(), nowUnix);
    d.m_SystemAccountJwt = NatsAccountJwt(d.m_Operator, d.m_SystemAccount.PublicKey(), "SYS",
                                          {d.m_SystemSigner.PublicKey()}, nullptr, nowUnix);
    const NatsAccountLimits limits = RoomAccountLimits(accountDiskBytes);
    // Both signers are listed in the account's JWT because the server accepts a user JWT signed by
    // a key its account names. Players and the authority thus share one account but are signed by
    // different keys.
    d.m_AccountJwt = NatsAccountJwt(d.m_Operator, d.m_Account.PublicKey(), "QEL",
                                    {d.m_AccountSigner.PublicKey(), d.m_AuthoritySigner.PublicKey()}, &limits, nowUnix);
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

// The MEMORY resolver knows just the accounts preloaded here, so a changed account JWT, with new
// limits for example, takes effect only through a new configuration text. Public keys can stand
// unquoted since base32 yields only letters and digits. The operator file and store directory must
// already be set in the options.
std::string NatsServerConfigText(const NatsDeployment& d, const NatsServerOptions& o) {
    std::ostringstream s;
    s << "# The room service's nats-server: operator mode, JetStream on.\n"
      << "host: " << Quoted(o.m_Host) << "\n"
      << "port: " << o.m_Port << "\n"
      << "ping_interval: \"" << o.m_PingIntervalSeconds << "s\"\n"
      << "ping_max: 2\n"
      << "write_deadline: \"5s\"\n"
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
    // Access is narrowed while the file is still empty, before any of the secret is written to it.
    if (secret) std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    out << text;
    // Buffered text may reach the disk only at close, so closing first lets the check below see a
    // late write error as well as a failed open.
    out.close();
    if (!out) throw std::system_error(std::make_error_code(std::errc::io_error), "cannot write " + file.string());
}
}  // namespace

// Fills in the caller's options as well as the files: the operator JWT path is always replaced,
// the store directory only when empty, so "nats" gives "nats/jetstream". The seeds of the operator
// and of the two accounts themselves are not written, so a caller who wants to sign further
// account JWTs must keep them from the deployment.
void WriteNatsDeployment(const std::filesystem::path& dir, const NatsDeployment& d, NatsServerOptions& o) {
    std::filesystem::create_directories(dir);
    o.m_OperatorJwtFile = dir / "operator.jwt";
    if (o.m_StoreDir.empty()) o.m_StoreDir = dir / "jetstream";
    WriteFile(o.m_OperatorJwtFile, d.m_OperatorJwt, false);
    // The newline is not part of the seed. Base32 decoding is strict, so a reader has to strip it
    // before calling NKey::FromSeed.
    WriteFile(dir / "account-signer.seed", d.m_AccountSigner.Seed() + "\n", true);
    WriteFile(dir / "authority-signer.seed", d.m_AuthoritySigner.Seed() + "\n", true);
    WriteFile(dir / "system-signer.seed", d.m_SystemSigner.Seed() + "\n", true);
    WriteFile(dir / "account.pub", d.m_Account.PublicKey() + "\n", false);
    WriteFile(dir / "system.pub", d.m_SystemAccount.PublicKey() + "\n", false);
    // Comes last because the text needs the two paths set above; if an earlier write throws, no
    // configuration is written by this call.
    WriteFile(dir / "nats-server.conf", NatsServerConfigText(d, o), false);
}

// The account key given here is the account's own, not the signer's public key. Both are checked
// for form and type, but whether the account's JWT lists this signer is not tested here.
NatsUserSigner::NatsUserSigner(std::string_view signerSeed, std::string accountPublicKey)
    : m_Signer(NKey::FromSeed(signerSeed)), m_Account(std::move(accountPublicKey)) {
    if (m_Signer.Type() != NKeyType::Account) throw NKeyError("nkey: the user signer must be an account key");
    if (!DecodeNKeyPublic(m_Account, NKeyType::Account)) throw NKeyError("nkey: not an account public key");
}

std::optional<NatsUserCredentials> NatsUserSigner::Issue(const std::string& userId, std::int64_t nowUnix,
                                                         std::int64_t lifetimeSeconds) const {
    // Checked before generating a key pair, so a refused request costs no key generation; Renew
    // repeats the test for its direct callers.
    if (!roomnats::IsValidUserToken(userId) || lifetimeSeconds <= 0) return std::nullopt;
    const NKey user = NKey::Generate(NKeyType::User);
    std::optional<NatsUserCredentials> c = Renew(userId, user.PublicKey(), nowUnix, lifetimeSeconds);
    // Renew knows only the public key, so the seed of the fresh pair is added here. This is the
    // one time the user's seed is handed out.
    if (c) c->m_Seed = user.Seed();
    return c;
}

// Signs a new JWT for a key pair the user already holds, so the result carries no seed. The expiry
// is absolute and goes into both the token and the result: a time of 1000 and a lifetime of 600
// give 1600. Permissions are derived again from the user id, which must therefore be the right one
// for this key.
std::optional<NatsUserCredentials> NatsUserSigner::Renew(const std::string& userId, const std::string& userPublicKey,
                                                         std::int64_t nowUnix, std::int64_t lifetimeSeconds) const {
    if (!roomnats::IsValidUserToken(userId) || lifetimeSeconds <= 0 || !DecodeNKeyPublic(userPublicKey, NKeyType::User))
        return std::nullopt;
    NatsUserCredentials c;
    c.m_ExpiresUnix = nowUnix + lifetimeSeconds;
    c.m_Jwt = NatsUserJwt(m_Signer, m_Account, userPublicKey, userId, roomnats::RoomUserPermissions(userId), nowUnix,
                          c.m_ExpiresUnix);
    return c;
}

namespace {
// Shared by the two authority functions. Bad keys throw here, where Issue and Renew answer a bad
// request with nullopt, and the 0 passed as expiry is repeated in the returned credentials.
NatsUserCredentials Own(const NKey& signer, const std::string& account, const std::string& name,
                        const NatsUserPermissions& permissions, std::int64_t nowUnix) {
    if (signer.Type() != NKeyType::Account) throw NKeyError("nkey: the signer must be an account key");
    if (!DecodeNKeyPublic(account, NKeyType::Account)) throw NKeyError("nkey: not an account public key");
    const NKey user = NKey::Generate(NKeyType::User);
    return NatsUserCredentials{NatsUserJwt(signer, account, user.PublicKey(), name, permissions, nowUnix, 0), user.Seed(), 0};
}
}  // namespace

NatsUserCredentials IssueAuthorityUser(std::string_view authoritySignerSeed, const std::string& accountPublicKey,
                                       const std::string& name, std::int64_t nowUnix) {
    return Own(NKey::FromSeed(authoritySignerSeed), accountPublicKey, name, roomnats::RoomAuthorityPermissions(), nowUnix);
}

// The user belongs to the system account; the game account's key only shapes its permissions. Both
// arguments are account keys of the same form, so the checks in Own would not notice them swapped.
NatsUserCredentials IssueAuthoritySystemUser(std::string_view systemSignerSeed, const std::string& systemAccountPublicKey,
                                             const std::string& gameAccountPublicKey, const std::string& name,
                                             std::int64_t nowUnix) {
    return Own(NKey::FromSeed(systemSignerSeed), systemAccountPublicKey, name,
               roomnats::RoomSystemPermissions(gameAccountPublicKey), nowUnix);
}

}  // namespace plat
