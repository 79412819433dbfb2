// The game server core: decode, dispatch, cache, encode, inject.
#include "gameserver/GameServer.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstdio>

#include "client/services/network/NetworkCodec.h"
#include "client/services/utils/Utils.h"
#include "gameserver/MailStore.h"
#include "gameserver/SocialStore.h"

using nlohmann::json;

namespace {
// Turns the body of one post into one answer body, running its commands one at a time against the
// store. Handle decodes the post, reads the session's state once, then passes each element to
// Answer, which refuses it, repeats a kept reply or has Act run the handler in a transaction.
// Replies live in the memory cache and, for a session's commands that changed something, also in
// the store, so a resent command is not acted on twice. The private methods take no lock: they
// count on the caller holding m_Mutex, which is not recursive.
std::int64_t SystemSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

GatewayAnswer TextAnswer(int status, std::string text) {
  GatewayAnswer a;
  a.m_Status = status;
  a.m_Body = std::move(text);
  a.m_ContentType = "text/plain";
  return a;
}

// The result is 0 for a command that was acted on. Refusals go out with an empty object as data,
// so the three keys are there unless a fault takes r away.
json Element(std::int32_t serial, std::int64_t result, json data) {
  return json{{"o", serial}, {"r", result}, {"d", std::move(data)}};
}
}  // namespace

// What a post knows of its session once it was read.
struct GameServer::SessionState {
  // Set as soon as the post names a session, even one that is over, so the two flags below have to
  // be checked before it is relied on.
  std::optional<Session> m_Session;
  bool m_Replaced = false;
  bool m_Expired = false;
  // A serial at or below this is not run when no reply is found for it. At the default of 0 that
  // concerns only serials of 0 or less.
  std::int32_t m_RepliesFloor = 0;
};

// The replay limits are read from m_Config, since config has been moved from by then. This relies
// on m_Config being declared before m_Replay in the class.
GameServer::GameServer(const std::string& dbPath, ServerConfig config)
    : m_Store(dbPath),
      m_Config(std::move(config)),
      m_Replay(ReplayCache::Limits{m_Config.m_ReplayBytes, m_Config.m_ReplaySessionBytes, 300}),
      m_Clock(SystemSeconds) {
  AddLoginCommands(m_Commands);
  AddProfileCommands(m_Commands);
  AddFriendCommands(m_Commands);
  AddRoomCommands(m_Commands);
  AddMailCommands(m_Commands);
  // The maintenance plan is kept in the store, so it survives a restart of the server.
  const auto number = [this](std::string_view key) {
    // stoll throws on text without a leading number and on one that is out of range. Such a
    // setting counts as 0, so it cannot keep the server from starting.
    try {
      return std::stoll(m_Store.Setting(key).value_or("0"));
    } catch (const std::exception&) {
      return 0LL;
    }
  };
  m_Maintenance.m_StartsAt = number("maintenance_starts_at");
  m_Maintenance.m_Active = number("maintenance_active") != 0;
}

void GameServer::SetLogicUrl(std::string url) {
  std::lock_guard lock(m_Mutex);
  m_Config.m_LogicUrl = std::move(url);
}

// An empty function puts the system clock back. The clock is called with m_Mutex held, so it must
// not call the server's locking methods.
void GameServer::SetClock(std::function<std::int64_t()> unixSeconds) {
  std::lock_guard lock(m_Mutex);
  m_Clock = unixSeconds ? std::move(unixSeconds) : SystemSeconds;
}

void GameServer::SetMaintenance(const Maintenance& maintenance) {
  std::lock_guard lock(m_Mutex);
  m_Maintenance = maintenance;
  // Both settings are written in one transaction, so a restart cannot read a new start time beside
  // an old active mark.
  SqliteTransaction tx(m_Store.Db());
  m_Store.SetSetting("maintenance_starts_at", std::to_string(maintenance.m_StartsAt));
  m_Store.SetSetting("maintenance_active", maintenance.m_Active ? "1" : "0");
  tx.Commit();
}

void GameServer::AddFault(const FaultRule& rule) {
  std::lock_guard lock(m_Mutex);
  m_Faults.Add(rule);
}

void GameServer::ClearFaults() {
  std::lock_guard lock(m_Mutex);
  m_Faults.Clear();
}

int GameServer::ActedCount(std::int32_t cmd) {
  std::lock_guard lock(m_Mutex);
  const auto it = m_Acted.find(cmd);
  return it == m_Acted.end() ? 0 : it->second;
}

// Makes the id from 16 random bytes. AddSession also marks the account's earlier sessions as
// replaced and drops their replies; as this runs inside Act's transaction, a command that fails
// afterwards is not committed with them.
std::string GameServer::OpenSession(std::int64_t uid, std::int64_t now) {
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) throw CommandError(ResultCode::kServerFailure, "no random bytes");
  const std::string sid = Utils::GetString(raw);
  m_Store.AddSession(sid, uid, now);
  return sid;
}

// Counts per address in a window that opens with the first request and lasts an hour; an empty
// peer or a limit of 0 or less means no limit. With a limit of 2, requests at 0 and 10 seconds
// pass, one at 20 is refused, and one at 3600 opens a new window. A yes counts at once, even if
// the command fails later, because the counts are in memory and not in the transaction.
bool GameServer::MayCreateAccount(std::string_view peer, std::int64_t now) {
  if (peer.empty() || m_Config.m_NewAccountsPerAddressHour <= 0) return true;
  // The windows that have run out are swept only when the map is large, so an ordinary call does
  // not walk through it.
  if (m_NewAccounts.size() > 4096)
    for (auto it = m_NewAccounts.begin(); it != m_NewAccounts.end();)
      it = now - it->second.m_Start >= 3600 ? m_NewAccounts.erase(it) : std::next(it);
  if (m_NewAccounts.size() > 4096) m_NewAccounts.clear();  // a flood from everywhere: start again
  // std::less<> lets the map be searched by string_view; the address is copied only when it gets a
  // new window.
  auto it = m_NewAccounts.find(peer);
  if (it == m_NewAccounts.end()) it = m_NewAccounts.emplace(std::string(peer), AddressWindow{now, 0}).first;
  // Needed beside the sweep above, which does not run while the map is small.
  if (now - it->second.m_Start >= 3600) it->second = AddressWindow{now, 0};
  if (it->second.m_Count >= m_Config.m_NewAccountsPerAddressHour) return false;
  ++it->second.m_Count;
  return true;
}

// Runs at the first post, then once the interval has passed, and also when the clock went back.
// With a last run at 1000, a post at 1599 returns here, while posts at 1600 or at 900 go on.
void GameServer::HousekeepIfDue(std::int64_t now) {
  if (m_LastHousekeeping != 0 && now - m_LastHousekeeping < kHousekeepingSeconds && now >= m_LastHousekeeping) return;
  // Set before the work, so that a run that fails is tried again after the next interval and not
  // at every post.
  m_LastHousekeeping = now;
  try {
    SqliteTransaction tx(m_Store.Db());
    m_Store.Housekeep(now);
    tx.Commit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qelserver: housekeeping failed: %s\n", e.what());
  }
}

namespace {
// What makes a request the same request: its command and parameters.
std::string Fingerprint(const DecodedElement& element) {
  // The line break keeps the command number apart from the parameters. nlohmann::json holds object
  // keys sorted, so the same parameters sent in another order give the same text.
  const std::string text = std::to_string(element.m_Cmd) + "\n" + element.m_Params.dump(-1, ' ', false, json::error_handler_t::replace);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // Half of the digest is used: 16 bytes as 32 hex digits. A byte of 0xA3 gives 'a' from its high
  // half (10) and '3' from its low half (3).
  for (std::size_t i = 0; i < 16; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 15]);
  }
  return hex;
}

// Without the replace handler, dump throws on text that is not valid UTF-8; with it the bad bytes
// become replacement characters and the element can still be sent.
std::string Text(const json& element) { return element.dump(-1, ' ', false, json::error_handler_t::replace); }
}  // namespace

// Gives the handler's data with result 0, or an empty object with the error code in result; errors
// derived from std::exception do not leave it. Answer must have refused replaced and expired
// sessions before, since this does not look at those flags.
json GameServer::Act(const CommandEntry& entry, const DecodedElement& element, const SessionState& state, std::int64_t now,
                     std::string_view peer, const std::string& fingerprint, std::int64_t& result, bool& kept) {
  result = 0;
  kept = false;
  try {
    SqliteTransaction tx(m_Store.Db());
    const auto& session = state.m_Session;
    if (session) {
      // Whoever the server hears from is online; written with the command, never on its own.
      SocialStore(m_Store).Touch(session->m_Uid, now);
      m_Store.TouchSession(session->m_Sid, now);
    }
    // Taken after the two touches, so that noting the player as online does not make a command
    // that only reads look like one that changed the store.
    const std::int64_t before = m_Store.Db().TotalChanges();
    const Params params(element.m_Params);
    // The callbacks bind this post's time and peer. They hold references to locals of this call,
    // so a handler must not keep them beyond its return.
    CommandContext ctx{params, m_Store, m_Config, m_Maintenance, now, session,
                       [&](std::int64_t uid) { return OpenSession(uid, now); },
                       [&] { return MayCreateAccount(peer, now); }};
    json data = entry.m_Handler(ctx);
    // A command that changed the store is answered from its reply when sent again; the reply
    // is written in the command's own transaction, so that one is never without the other.
    kept = session && m_Store.Db().TotalChanges() != before;
    // This is the same text Answer builds from the returned data, so a resend answered from the
    // store gets what the first answer held.
    if (kept) m_Store.AddReply(session->m_Sid, element.m_Serial, fingerprint, Text(Element(element.m_Serial, 0, data)));
    tx.Commit();
    // Counted after the commit, so refused and failed commands are left out.
    ++m_Acted[element.m_Cmd];
    return data;
  } catch (const CommandError& e) {
    kept = false;
    result = e.Code();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qelserver: command %d failed: %s\n", element.m_Cmd, e.what());
    // kept may already be true when AddReply or the commit throws, and a reply that was not
    // committed must not go into the cache.
    kept = false;
    result = ResultCode::kServerFailure;
  }
  return json::object();
}

// The order of the checks matters: the element's form, the gateway and the session come first,
// then the kept replies, and only then is the command run. Each refusal returns before the cache
// is written, so it is not repeated from there.
std::string GameServer::Answer(Gateway gateway, const DecodedElement& element, const SessionState& state, std::int64_t now,
                               std::string_view peer, const std::optional<FaultRule>& fault, bool& omit) {
  omit = false;
  const auto refuse = [&](std::int64_t code) { return Text(Element(element.m_Serial, code, json::object())); };
  if (!element.m_Problem.empty()) return refuse(ResultCode::kBadParams);
  const CommandEntry* entry = m_Commands.Find(element.m_Cmd);
  // A command that exists but belongs to the other gateway is answered as if it were unknown.
  if (!entry || entry->m_Gateway != gateway) return refuse(ResultCode::kUnknownCommand);
  if (state.m_Replaced) return refuse(ResultCode::kOtherDevice);
  // A post that names an expired session is refused even for commands that need no session.
  if (state.m_Expired || (entry->m_NeedsSession && !state.m_Session)) return refuse(ResultCode::kSessionTimedOut);

  // Stays empty for a command without a session that is not marked for replay; it is then neither
  // looked up nor kept, and acts each time it is sent.
  std::string key;
  if (state.m_Session) key = ReplayCache::SessionKey(state.m_Session->m_Sid);
  else if (entry->m_ReplayPlain) key = ReplayCache::PlainKey(element.m_Cmd, element.m_Params);

  // This fault comes before both the lookup and the handler, so the command is not acted on and
  // can still act when it is sent again.
  if (fault && fault->m_Kind == FaultKind::Result) return refuse(fault->m_Value);

  const std::string fingerprint = Fingerprint(element);
  std::string answer;
  // The memory cache is asked first. For a session the store comes next, because its replies
  // outlast a restart.
  auto hit = key.empty() ? std::nullopt : m_Replay.Find(key, element.m_Serial, now);
  if (!hit && state.m_Session)
    if (auto reply = m_Store.Reply(state.m_Session->m_Sid, element.m_Serial)) hit = ReplayCache::Hit{reply->m_Request, reply->m_Answer};
  // With a floor of 40 and no reply found, serial 40 is refused and serial 41 is run.
  if (hit) {
    // A resend must be the very request that was answered.
    if (hit->m_Request != fingerprint) return refuse(ResultCode::kSerialReused);
    answer = std::move(hit->m_Answer);
  } else if (state.m_Session && element.m_Serial <= state.m_RepliesFloor) {
    // Its reply, if it had one, is gone: it cannot be told from a request that acted already.
    return refuse(ResultCode::kResendForgotten);
  } else {
    std::int64_t result = 0;
    bool kept = false;
    json data = Act(*entry, element, state, now, peer, fingerprint, result, kept);
    // A login's answer carries the new session id. It is handed to the cache with the entry, for
    // Handle to name in ForgetLoginOf once a post comes under that session.
    std::string loginSid;
    if (result == 0 && !state.m_Session && data.is_object())
      if (const auto sid = data.find("sid"); sid != data.end() && sid->is_string()) loginSid = sid->get<std::string>();
    // data is moved away here, so the session id has to be read from it before.
    answer = Text(Element(element.m_Serial, result, std::move(data)));
    // Only what was acted on is kept: a refused command may be sent again and act then. Of a
    // session's commands only those that changed the store have a reply to keep; one that did
    // not is simply run again.
    if (!key.empty() && result == 0 && (!state.m_Session || kept))
      m_Replay.Store(key, element.m_Serial, fingerprint, answer, now, loginSid);
  }
  // The faults from here on touch only what is sent. The command has acted and the whole answer is
  // kept, so a resend can get it undamaged.
  if (fault && fault->m_Kind == FaultKind::Omit) omit = true;
  if (fault && fault->m_Kind == FaultKind::MissingResult) {
    json changed = json::parse(answer);
    changed.erase("r");
    answer = Text(changed);
  }
  return answer;
}

// Elements are answered in the order they came. The session's state and the time are read once for
// the whole post, so a login within a batch does not give the elements after it a session.
GatewayAnswer GameServer::Handle(Gateway gateway, std::string_view body, std::string_view peer) {
  // The post is read (digest, inflation, JSON) outside the lock; only the session lookup and
  // the commands themselves hold it.
  std::vector<SessionRecord> sessions;
  auto decoded = DecodeRequest(
      body,
      [&](std::int64_t uid) {
        {
          std::lock_guard lock(m_Mutex);
          sessions = m_Store.SessionsOf(uid);
        }
        std::vector<std::string> sids;
        // Replaced sessions are offered too, so that a post under one can be decoded and then told
        // that another device took over.
        for (const auto& s : sessions) sids.push_back(s.m_Sid);
        return sids;
      },
      m_Limits);
  // A post that cannot be decoded gets an HTTP status and plain text, not the deflated array.
  if (const auto* failure = std::get_if<DecodeFailure>(&decoded)) return TextAnswer(failure->m_HttpStatus, failure->m_Reason);
  const DecodedRequest& request = std::get<DecodedRequest>(decoded);

  std::int64_t now = 0;
  SessionState state;
  std::optional<FaultRule> answerFault;
  {
    std::lock_guard lock(m_Mutex);
    now = m_Clock();
    HousekeepIfDue(now);
    if (!request.m_SessionId.empty()) {
      state.m_Session = Session{request.m_SessionId, request.m_Uid};
      for (const auto& s : sessions)
        if (s.m_Sid == request.m_SessionId) {
          state.m_Replaced = s.m_Replaced;
          state.m_Expired = GameStore::SessionExpired(s, now);
          state.m_RepliesFloor = s.m_RepliesFloor;
        }
      if (state.m_Expired || state.m_Replaced) {
        // The session is over: what it may be answered again from goes with it.
        m_Store.DropReplies(request.m_SessionId);
        m_Replay.Forget(ReplayCache::SessionKey(request.m_SessionId));
      }
      // A client that posts under a session has received the login answer that named it, so that
      // answer need not be kept for a resend.
      m_Replay.ForgetLoginOf(request.m_SessionId);
    }
    std::vector<std::int32_t> cmds;
    for (const auto& e : request.m_Elements) cmds.push_back(e.m_Cmd);
    answerFault = m_Faults.TakeAnswerFault(cmds);
  }
  // Drop and HttpStatus return before any command is run, whereas LoseAnswer below lets them act
  // and then loses the answer.
  if (answerFault && answerFault->m_Kind == FaultKind::Drop) {
    GatewayAnswer a;
    a.m_Drop = true;
    return a;
  }
  if (answerFault && answerFault->m_Kind == FaultKind::HttpStatus)
    return TextAnswer(static_cast<int>(answerFault->m_Value), "injected status");

  std::string elements = "[";
  bool first = true;
  const auto add = [&](const std::string& element) {
    if (!first) elements += ',';
    elements += element;
    first = false;
  };
  for (const auto& element : request.m_Elements) {
    // Measured on the text before deflating and checked ahead of each element, so the array can
    // pass the limit by one answer and the short refusals after it.
    if (elements.size() > kMaxAnswerBytes) {
      // The answer would grow without bound; what is left is not acted on, and may be sent again.
      add(Text(Element(element.m_Serial, ResultCode::kPostTooLarge, json::object())));
      continue;
    }
    bool omit = false;
    std::string answer;
    std::optional<FaultRule> fault;
    {
      // One command at a time holds the lock, so a long batch lets others in between.
      std::lock_guard lock(m_Mutex);
      fault = m_Faults.TakeElementFault(element.m_Cmd);
      answer = Answer(gateway, element, state, now, peer, fault, omit);
    }
    if (!omit) add(answer);
    // A stray element for a serial the batch does not hold, after the real one.
    if (fault && fault->m_Kind == FaultKind::UnknownSerial) add(Text(Element(0x7FFFFFFF, fault->m_Value, json::object())));
  }
  elements += ']';

  GatewayAnswer a;
  a.m_Body = NetworkCodec::Deflate(elements);
  if (answerFault) {
    // By now the commands have run and their replies are kept, so these cases spoil or delay only
    // the delivery.
    switch (answerFault->m_Kind) {
      case FaultKind::Garbage: a.m_Body = "this is not a zlib stream"; break;
      case FaultKind::EmptyZlib: a.m_Body = NetworkCodec::Deflate(""); break;
      case FaultKind::LeadingBreaks: a.m_Body = "\r\n\r\n " + a.m_Body; break;
      case FaultKind::Delay: a.m_DelayMs = static_cast<int>(answerFault->m_Value); break;
      case FaultKind::LoseAnswer: a.m_Drop = true; break;
      default: break;
    }
  }
  return a;
}

std::pair<int, std::string> GameServer::Control(std::string_view what, std::string_view body) {
  // An empty body counts as {}, so clear and stats need none. The last argument makes a syntax
  // error a discarded value instead of an exception.
  const json request = body.empty() ? json::object() : json::parse(body, nullptr, false);
  if (request.is_discarded() || (!request.is_object() && !request.is_array()))
    return {400, "the body is a JSON object"};
  if (what == "fault") {
    std::string error;
    const auto rule = ParseFaultRule(request, error);
    if (!rule) return {400, error};
    AddFault(*rule);
    return {200, "ok"};
  }
  if (what == "clear") {
    ClearFaults();
    return {200, "ok"};
  }
  if (what == "maintenance") {
    // Starts from the struct's defaults and not from the running plan, so a field left out of the
    // request is reset.
    Maintenance m;
    // The lock is held only to read the clock and must be free again before SetMaintenance, which
    // takes it itself.
    const std::int64_t now = [&] {
      std::lock_guard lock(m_Mutex);
      return m_Clock();
    }();
    if (const auto left = request.find("leftSeconds"); left != request.end()) {
      if (!left->is_number_integer() || left->get<std::int64_t>() < 0) return {400, "leftSeconds is a count of seconds"};
      // At a clock of 1000, leftSeconds 60 gives a start at 1060; 0 leaves the default start.
      if (left->get<std::int64_t>() > 0) m.m_StartsAt = now + left->get<std::int64_t>();
    }
    if (const auto active = request.find("active"); active != request.end()) {
      if (!active->is_boolean()) return {400, "active is true or false"};
      m.m_Active = active->get<bool>();
    }
    SetMaintenance(m);
    return {200, "ok"};
  }
  if (what == "mail") {
    // {"uid": 7, "type": 2, "title": "...", "content": "...", "candy": 30, "from": 0}
    const auto number = [&](const char* key, std::int64_t fallback, std::int64_t min, std::int64_t max) -> std::optional<std::int64_t> {
      const auto it = request.find(key);
      // A fallback below the minimum makes the key required: uid has fallback 0 and minimum 1, so
      // a mail without it is refused, while a missing type becomes 1.
      if (it == request.end()) return fallback < min ? std::nullopt : std::optional<std::int64_t>(fallback);
      if (!it->is_number_integer() || it->get<std::int64_t>() < min || it->get<std::int64_t>() > max) return std::nullopt;
      return it->get<std::int64_t>();
    };
    const auto text = [&](const char* key) -> std::optional<std::string> {
      const auto it = request.find(key);
      if (it == request.end()) return std::string();
      if (!it->is_string() || !TextFits(it->get<std::string>(), 4096, TextKind::Any)) return std::nullopt;
      return it->get<std::string>();
    };
    const auto uid = number("uid", 0, 1, 0x7FFFFFFF), type = number("type", 1, 0, 4), candy = number("candy", 0, 0, 1000000),
               from = number("from", 0, 0, 0x7FFFFFFF);
    const auto title = text("title"), content = text("content");
    if (!request.is_object() || !uid || !type || !candy || !from || !title || !content)
      return {400, "a mail is {uid, type 0-4, title, content, candy, from}"};
    // Held from the account check to the commit, so housekeeping cannot delete the account in
    // between.
    std::lock_guard lock(m_Mutex);
    if (!m_Store.AccountByUid(*uid)) return {404, "no such account"};
    SqliteTransaction tx(m_Store.Db());
    MailRecord mail;
    mail.m_Uid = *uid;
    mail.m_From = *from;
    mail.m_Type = *type;
    mail.m_Title = *title;
    mail.m_Content = *content;
    mail.m_Candy = *candy;
    mail.m_Time = m_Clock();
    const std::int64_t id = MailStore(m_Store).Send(mail);
    tx.Commit();
    return {200, json{{"id", id}}.dump()};
  }
  if (what == "stats") {
    std::lock_guard lock(m_Mutex);
    json acted = json::object();
    for (const auto& [cmd, n] : m_Acted) acted[std::to_string(cmd)] = n;
    return {200, json{{"acted", acted}, {"replayEntries", m_Replay.Size()}, {"replayBytes", m_Replay.Bytes()}}.dump()};
  }
  return {404, "unknown control"};
}
