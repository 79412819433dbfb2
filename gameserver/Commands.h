// The game server's command table: one handler per command id, each declaring the gateway it
// answers on and whether it needs a session. A handler reads its parameters through Params,
// which checks every field's type and length, and returns the answer's "d".
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameserver/GameStore.h"
#include "gameserver/LeagueRules.h"
#include "gameserver/TextRules.h"
#include "platform/room/auth/NatsDeployment.h"

enum class Gateway { Account, Logic };

// The result codes ("r") this server answers with besides 0.
namespace ResultCode {
inline constexpr std::int64_t kUnknownCommand = 2;
inline constexpr std::int64_t kBadParams = 3;
inline constexpr std::int64_t kServerFailure = 4;
inline constexpr std::int64_t kSerialReused = 5;     // the serial was answered for another request
inline constexpr std::int64_t kResendForgotten = 6;  // a resend older than the replies the session keeps
inline constexpr std::int64_t kPostTooLarge = 7;     // the post's answers grew past what one answer may hold
inline constexpr std::int64_t kOtherDevice = 77773;    // "Login on other devices!"
inline constexpr std::int64_t kSessionTimedOut = 77778; // "Session Timed Out"
}  // namespace ResultCode

// A failure that ends one command with a non-zero "r".
class CommandError : public std::runtime_error {
 public:
  CommandError(std::int64_t code, const std::string& what) : std::runtime_error(what), m_Code(code) {}
  std::int64_t Code() const { return m_Code; }

 private:
  std::int64_t m_Code;
};

// What a text may hold. Every kind refuses control characters and invalid UTF-8.
enum class TextKind {
  Any,        // free text (bug reports)
  Name,       // names and messages: no "|", which separates the fields of seat and chat lines
  Token,      // ids and versions: printable ASCII without blanks
};

// A command's "p", read field by field; any mismatch throws CommandError(kBadParams).
class Params {
 public:
  explicit Params(const nlohmann::json& p) : m_P(p) {}
  std::string Text(std::string_view key, std::size_t maxBytes, TextKind kind) const;
  // A text or JSON null (none).
  std::optional<std::string> TextOrNull(std::string_view key, std::size_t maxBytes, TextKind kind) const;
  // A JSON integer within [min, max].
  std::int64_t Number(std::string_view key, std::int64_t min, std::int64_t max) const;
  // Decimal digits (with an optional "-") as a JSON string, within [min, max].
  std::int64_t DecimalText(std::string_view key, std::int64_t min, std::int64_t max) const;
  // A text the player typed: none when it is longer than maxBytes or holds what the kind
  // refuses, so that the command can refuse it with a status instead of failing.
  std::optional<std::string> TextIfFits(std::string_view key, std::size_t maxBytes, TextKind kind) const;

 private:
  const nlohmann::json& Field(std::string_view key) const;
  const nlohmann::json& m_P;
};

// Whether a text is valid for its kind (also used on texts other than parameters).
bool TextFits(std::string_view text, std::size_t maxBytes, TextKind kind);
// A whole decimal number within [min, max] (digits with an optional "-"), or none.
std::optional<std::int64_t> ParseDecimalText(std::string_view text, std::int64_t min, std::int64_t max);


struct Maintenance {
  std::int64_t m_StartsAt = 0;  // Unix seconds; 0 when none is planned
  bool m_Active = false;        // the servers are down for maintenance now
  bool ActiveAt(std::int64_t now) const { return m_Active || (m_StartsAt > 0 && now >= m_StartsAt); }
  std::int64_t LeftAt(std::int64_t now) const { return m_StartsAt > now ? m_StartsAt - now : 0; }
};

struct ServerConfig {
  std::string m_LogicUrl;           // what the version answer names as the logic server
  std::string m_Version = "0.0.17"; // the newest client version
  // Signs the room service credentials a login answer carries; none: the answer has none.
  std::shared_ptr<const plat::NatsUserSigner> m_RoomSigner = nullptr;
  std::int64_t m_RoomCredentialSeconds = 2 * 3600;  // how long they are valid
  // New accounts one network address may make in an hour (0: no limit; posts that come from no
  // address, as in-process tests make them, have none).
  int m_NewAccountsPerAddressHour = 60;
  // The league tables that settle PvP matches; none: matches are recorded and settled once a
  // server with the tables runs.
  std::shared_ptr<const LeagueRules> m_Leagues = nullptr;
  // The replay cache's bounds.
  std::size_t m_ReplayBytes = 32u << 20;
  std::size_t m_ReplaySessionBytes = 256u << 10;
};

struct Session {
  std::string m_Sid;
  std::int64_t m_Uid = 0;
};

// Everything a handler may use.
struct CommandContext {
  const Params& m_Params;
  GameStore& m_Store;
  const ServerConfig& m_Config;
  const Maintenance& m_Maintenance;
  std::int64_t m_Now = 0;                  // Unix seconds
  const std::optional<Session>& m_Session;  // set for commands that need one
  std::function<std::string(std::int64_t uid)> m_OpenSession;  // a new session id for the account
  // Whether a login may make a new account now (the sender's address has made few enough).
  std::function<bool()> m_MayCreateAccount = [] { return true; };

  const Session& RequireSession() const;
};

using CommandHandler = std::function<nlohmann::json(CommandContext&)>;

struct CommandEntry {
  Gateway m_Gateway = Gateway::Logic;
  bool m_NeedsSession = true;
  // Whether a resent plain command is answered from the replay cache (commands that change
  // the store); those with a session always are.
  bool m_ReplayPlain = false;
  CommandHandler m_Handler;
};

class CommandTable {
 public:
  void Add(std::int32_t cmd, CommandEntry entry) { m_Entries[cmd] = std::move(entry); }
  const CommandEntry* Find(std::int32_t cmd) const {
    const auto it = m_Entries.find(cmd);
    return it == m_Entries.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::int32_t, CommandEntry> m_Entries;
};

// What the handlers share: a number as answers carry it (decimal text), the account of the
// asking session, and one player of a list answer with its row status.
std::string AnswerInt(std::int64_t n);
Account SessionAccount(CommandContext& ctx);
// A server setting read as a number (the fallback when it is unset or no number), and as a list
// of numbers joined by "," (what is no number left out).
std::int64_t SettingNumber(CommandContext& ctx, std::string_view key, std::int64_t fallback);
std::vector<std::int64_t> SettingNumbers(CommandContext& ctx, std::string_view key);
nlohmann::json FriendRow(const Account& a, std::int64_t status, bool online);

// Registers the commands of the start of a session: version check (9999), heartbeat (10001),
// bug report (10003), logins by device and social id (11001, 11002), the social account links
// (11003, 11004), the new user's name (12001) and the user's data (12002).
void AddLoginCommands(CommandTable& table);
// Registers what the home screen asks for after login and the profile's changes: version notes
// (10004), bought avatars (12003), the avatar (12004), the name (12005), player records (12006),
// the avatar draw (12007), the language (12008), the rating mark (12009) and the champions'
// mastery (18001).
void AddProfileCommands(CommandTable& table);
// Registers the friend commands: recommendations, search by uid, applications, the friend
// list, removing a friend, the applications received, refusing and agreeing (14001 to 14008).
void AddFriendCommands(CommandTable& table);
// Registers the room commands: the invitation poll (10002), the friend room's invite list and
// seats (14009, 14010), invitations, accepting, refusing, leaving (15001 to 15004), the room
// status and type (15005, 15010), the random PvP rooms (15006 to 15008, 15011, 15013), the
// friend room's start (15009) and the chat (16001, 16002).
void AddRoomCommands(CommandTable& table);
// Registers the season leaderboard (13001), the mail commands (17001 to 17007) and the
// gauntlet's entries (18002, 18003).
void AddMailCommands(CommandTable& table);
